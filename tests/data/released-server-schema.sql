-- The dev server's schema as its releases made it before each area kept its
-- own version: one number (PRAGMA user_version) counted the schema of all, and
-- each shared version ran the statements under its line, exactly as written here.
-- version 1
CREATE TABLE users ( id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL, username TEXT, username_key TEXT UNIQUE, first_name TEXT, last_name TEXT, language TEXT NOT NULL DEFAULT 'ru', admin_level INTEGER NOT NULL DEFAULT 0, admin_prefix_visible INTEGER NOT NULL DEFAULT 0, two_factor_enabled INTEGER NOT NULL DEFAULT 0, subscription_tier TEXT NOT NULL DEFAULT 'free', subscription_prefix_visible INTEGER NOT NULL DEFAULT 0, privacy_settings TEXT, avatar_path TEXT, bio TEXT, created_at INTEGER NOT NULL);
CREATE TABLE device_sessions ( id TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, device_id TEXT NOT NULL, created_at INTEGER NOT NULL, last_seen_at INTEGER NOT NULL, revoked_at INTEGER);
CREATE INDEX device_sessions_user ON device_sessions(user_id);
CREATE TABLE token_pairs ( session_id TEXT NOT NULL REFERENCES device_sessions(id) ON DELETE CASCADE, access_hash TEXT NOT NULL UNIQUE, refresh_hash TEXT NOT NULL UNIQUE, access_expires_at INTEGER NOT NULL, refresh_expires_at INTEGER NOT NULL);
CREATE TABLE email_codes ( email TEXT NOT NULL, purpose TEXT NOT NULL, code_hash TEXT NOT NULL, sent_at INTEGER NOT NULL, expires_at INTEGER NOT NULL, wrong_attempts INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (email, purpose));
CREATE TABLE email_code_requests ( email TEXT NOT NULL, purpose TEXT NOT NULL, requested_at INTEGER NOT NULL);
CREATE INDEX email_code_requests_key ON email_code_requests(email, purpose, requested_at);
CREATE TABLE login_failures ( email TEXT PRIMARY KEY, failures INTEGER NOT NULL, last_failure_at INTEGER NOT NULL);
CREATE TABLE cloud_files ( id TEXT PRIMARY KEY, owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, original_name TEXT NOT NULL, file_type TEXT NOT NULL, size_bytes INTEGER NOT NULL, content_language TEXT NOT NULL DEFAULT 'und', stored_name TEXT NOT NULL, preview_path TEXT, created_at INTEGER NOT NULL);
CREATE INDEX cloud_files_owner ON cloud_files(owner_id, created_at);
CREATE TABLE exchange_posts ( id TEXT PRIMARY KEY, author_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, asset_id TEXT NOT NULL, title TEXT NOT NULL, description TEXT NOT NULL DEFAULT '', file_type TEXT NOT NULL, views INTEGER NOT NULL DEFAULT 0, likes INTEGER NOT NULL DEFAULT 0, dislikes INTEGER NOT NULL DEFAULT 0, tags TEXT NOT NULL DEFAULT '[]', language TEXT NOT NULL DEFAULT 'und', created_at INTEGER NOT NULL);
CREATE TABLE books ( id TEXT PRIMARY KEY, owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, asset_id TEXT NOT NULL, title TEXT NOT NULL, author TEXT NOT NULL DEFAULT '', progress_percent INTEGER NOT NULL DEFAULT 0, language TEXT NOT NULL DEFAULT 'und', last_position TEXT NOT NULL DEFAULT '', reader_settings TEXT NOT NULL DEFAULT '{}', offline_available INTEGER NOT NULL DEFAULT 0, updated_at INTEGER NOT NULL);
CREATE INDEX books_owner ON books(owner_id, updated_at);
CREATE TABLE forum_categories ( id TEXT PRIMARY KEY, title TEXT NOT NULL, position INTEGER NOT NULL);
CREATE TABLE forum_topics ( id TEXT PRIMARY KEY, author_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, category TEXT NOT NULL REFERENCES forum_categories(id), title TEXT NOT NULL, body TEXT NOT NULL DEFAULT '', tags TEXT NOT NULL DEFAULT '[]', language TEXT NOT NULL DEFAULT 'und', status TEXT NOT NULL DEFAULT 'open', moderation_status TEXT NOT NULL DEFAULT 'ready', reaction_counts TEXT NOT NULL DEFAULT '{}', post_count INTEGER NOT NULL DEFAULT 0, subscription_count INTEGER NOT NULL DEFAULT 0, report_count INTEGER NOT NULL DEFAULT 0, view_count INTEGER NOT NULL DEFAULT 0, pinned INTEGER NOT NULL DEFAULT 0, locked INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL, last_post_at INTEGER);
CREATE INDEX forum_topics_category ON forum_topics(category);
-- version 2
ALTER TABLE users ADD COLUMN totp_secret TEXT;
ALTER TABLE users ADD COLUMN totp_last_step INTEGER NOT NULL DEFAULT 0;
CREATE TABLE email_code_lockouts ( email TEXT PRIMARY KEY, locked_until INTEGER NOT NULL);
CREATE TABLE chats ( id TEXT PRIMARY KEY, kind TEXT NOT NULL, title TEXT NOT NULL DEFAULT '', seed_key TEXT UNIQUE, activity INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL);
CREATE TABLE chat_members ( chat_id TEXT NOT NULL REFERENCES chats(id) ON DELETE CASCADE, user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, last_read_seq INTEGER NOT NULL DEFAULT 0, last_read_message_id TEXT, last_read_at INTEGER, joined_at INTEGER NOT NULL, PRIMARY KEY (chat_id, user_id));
CREATE INDEX chat_members_user ON chat_members(user_id);
CREATE TABLE messages ( seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, chat_id TEXT NOT NULL REFERENCES chats(id) ON DELETE CASCADE, sender_id TEXT NOT NULL, plain_text TEXT NOT NULL, blocks TEXT NOT NULL, rich_ranges TEXT NOT NULL, attachments TEXT NOT NULL, reply_to_message_id TEXT, forwarded_from_message_id TEXT, created_at INTEGER NOT NULL);
CREATE INDEX messages_chat ON messages(chat_id, seq);
CREATE TABLE notifications ( id TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, kind TEXT NOT NULL, title TEXT NOT NULL, body TEXT NOT NULL, payload TEXT NOT NULL, chat_id TEXT, read_at INTEGER, created_at INTEGER NOT NULL);
CREATE INDEX notifications_user ON notifications(user_id, read_at, chat_id);
-- version 3
CREATE TABLE spent_refresh_tokens ( refresh_hash TEXT PRIMARY KEY, session_id TEXT NOT NULL REFERENCES device_sessions(id) ON DELETE CASCADE, expires_at INTEGER NOT NULL);
-- version 4
ALTER TABLE device_sessions ADD COLUMN ip_address TEXT NOT NULL DEFAULT '';
ALTER TABLE device_sessions ADD COLUMN user_agent TEXT NOT NULL DEFAULT '';
ALTER TABLE device_sessions ADD COLUMN risk_level TEXT NOT NULL DEFAULT 'normal';
ALTER TABLE device_sessions ADD COLUMN risk_reasons TEXT NOT NULL DEFAULT '[]';
ALTER TABLE device_sessions ADD COLUMN revoked_reason TEXT;
ALTER TABLE users ADD COLUMN totp_pending_secret TEXT;
CREATE TABLE security_events ( id TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, session_id TEXT, event_type TEXT NOT NULL, severity TEXT NOT NULL, ip_prefix TEXT NOT NULL DEFAULT '', user_agent TEXT NOT NULL DEFAULT '', acknowledged INTEGER NOT NULL DEFAULT 0, seq INTEGER NOT NULL, created_at INTEGER NOT NULL);
CREATE INDEX security_events_user ON security_events(user_id, seq);
