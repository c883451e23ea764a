/*
 * Answers a handful of admin GET requests with fixed JSON, so that the admin views can be filled
 * without a real server. The start of the incoming request is compared with a table of request
 * lines, and the body of the first match is wrapped into a complete HTTP response. The table is
 * constant and nothing is remembered between calls, so the same request gets the same bytes each
 * time.
 */
#include "admin_samples.h"

#include <QList>
#include <QPair>

namespace {

// Each key is a method and a path with a closing space, which makes the match cover the whole
// path: a longer path or one with a query string finds no entry. The line breaks inside the bodies
// fall between JSON tokens; one inside a quoted string would make the JSON invalid. Some figures
// belong together and should be changed together: the free space of 1204.5, 180.3 and 458.45 GB
// adds up to the total of 1843.25, and the bundle's file name appears under both incidents and
// audit.
const QList<QPair<QByteArray, QByteArray>> samples = {
    { "GET /api/admin/backups/status ",
        R"({"status":"stale","backup_count":14,"verified":true,"secrets_included":true,
            "latest_age_hours":26.43,"warnings":["Latest copy is older than 24 h",
            "Copy 13 was not verified","Disk 81% full"]})" },
    { "GET /api/admin/incidents/status ",
        R"({"bundle_count":2,"recent_error_count":3,"workers":{"failed":4},
            "backups":{"status":"stale"},"latest_bundle":{"filename":"incident-20270102-0612.tar.gz"},
            "recent_errors":["GET /api/books 500 timeout","POST /api/chats 500 locked",
            "GET /api/exchange 503 upstream closed the connection before answering"]})" },
    { "GET /api/admin/audit/summary ",
        R"({"total":1284,"last_24h":37,"by_action":{"auth.login":640,"auth.login_failed":212,
            "incident.bundle":2},"recent":[
            {"action":"auth.login_failed","target":"ann@velunt.app","details":{"ip":"10.0.0.4","reason":"bad_password","attempt":3,"agent":"curl"}},
            {"action":"incident.bundle","target":"incident-20270102-0612.tar.gz","actor":{"username":"ops","admin_level":3}},
            {"action":"storage.policy","details":{"auto_discover_min_free_gb":250},"actor":{"username":"ops"}},
            {"action":"session.revoke","target":"device 7","actor":{"username":"ann"}},
            {"action":"auth.login","target":"review@velunt.local","actor":{"username":"review"}},
            {"action":"auth.login","target":"sixth"}]})" },
    { "GET /api/admin/workers/summary ",
        R"({"pending":5,"statuses":{"running":2,"failed":6},"diagnostics":{"recoverable_failed":3,
            "blocked_failed":2,"quarantined":1,"groups":[
            {"category":"network","count":3,"recoverable":true,"recommended_action":"retry",
             "kinds":{"verify_backup":2,"classify_file":1},"sample_error":"connection reset by peer while reading the backup copy"},
            {"category":"corrupt_input","count":2,"recoverable":false,"recommended_action":"quarantine",
             "sample_error":"EPUB container.xml names no rootfile; the archive lists 3 entries, none of them content.opf"},
            {"category":"disk_full","count":1,"recoverable":false,"recommended_action":"free space",
             "kinds":{"prune_sessions":1}},
            {"category":"timeout","count":1,"recoverable":true,"recommended_action":"retry",
             "sample_error":"lease expired after 300 s"}]},
            "recent":[
            {"kind":"verify_backup","status":"running","attempts":1,"max_attempts":5},
            {"kind":"classify_file","status":"failed","attempts":5,"max_attempts":5},
            {"kind":"read_book_metadata","status":"done","attempts":1,"max_attempts":3},
            {"kind":"prune_codes","status":"pending","attempts":0,"max_attempts":3},
            {"kind":"prune_sessions","status":"failed","attempts":2,"max_attempts":3},
            {"kind":"verify_backup","status":"done","attempts":1,"max_attempts":5},
            {"kind":"classify_file","status":"running","attempts":1,"max_attempts":5},
            {"kind":"read_book_metadata","status":"done","attempts":2,"max_attempts":3},
            {"kind":"prune_codes","status":"done","attempts":1,"max_attempts":3},
            {"kind":"classify_file","status":"done","attempts":1,"max_attempts":5},
            {"kind":"eleventh","status":"done","attempts":1,"max_attempts":5}]})" },
    { "GET /api/admin/outbox/summary ",
        R"({"statuses":{"pending":12,"delayed":3,"locked":1,"failed":2,"delivered":940},
            "by_type":{"chat.message":610,"chat.summary.updated":300,"call.signal":40},
            "recent":[
            {"channel":"user:u1","event_type":"chat.message","status":"locked","attempts":1,"max_attempts":8},
            {"channel":"chat:c4","event_type":"chat.summary.updated","status":"failed","attempts":8,"max_attempts":8,"last_error":"socket over its byte cap"},
            {"channel":"user:u9","event_type":"call.signal","status":"delayed","attempts":2,"max_attempts":8},
            {"channel":"user:u2","event_type":"chat.message","status":"delivered","attempts":1,"max_attempts":8},
            {"channel":"user:u3","event_type":"fifth","status":"pending","attempts":0,"max_attempts":8}]})" },
    { "GET /api/admin/quorix/storage-policy ",
        R"({"policy":{"auto_discover_drives":true,"auto_discover_min_free_gb":250},
            "analysis":{"roots_usable":2,"roots_total":6,"total_free_gb":1843.25,"roots":[
            {"id":"data","path":"/var/lib/velunt","status":"ok","usable":true,"free_gb":1204.5,"free_percent":61.2},
            {"id":"archive","path":"/mnt/archive","status":"LOW_SPACE","usable":true,"free_gb":180.3,"free_percent":4.1},
            {"id":"usb","path":"/media/usb0","status":"disabled","usable":false,"free_gb":458.45,"free_percent":92},
            {"id":"scratch","path":"","status":"unreadable","usable":false},
            {"id":"five","status":"ok","usable":true},{"id":"six","status":"ok","usable":true}]}})" },
};

} // namespace

// The head must begin with the request line itself, since the comparison starts at its first byte.
// Headers after the path do not matter. The result is the whole response, ready to be written to a
// socket.
QByteArray adminSampleResponse(const QByteArray &head)
{
    // The entries are tried in table order and the first match wins. The closing space in the keys
    // keeps a path from matching a longer one, so the order of the entries makes no difference.
    for (const auto &[request, body] : samples) {
        // Content-Length has to be the number of bytes, which is what QByteArray::size() gives,
        // including the line breaks and indentation kept by the raw strings. The blank line after
        // it separates the headers from the body.
        if (head.startsWith(request))
            return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    // An empty array means that no sample fits. It cannot be confused with a match, because a
    // match has at least the status line.
    return {};
}
