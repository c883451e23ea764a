#include "app/dev_server.h"

#include "app/seed.h"
#include "app/server_areas.h"
#include "engine/http_engine.h"

#include <QDir>

DevServer::DevServer(ServerOptions options)
    : m_options(std::move(options))
{ }

DevServer::~DevServer() = default;

bool DevServer::start(QString *error)
{
    if (!m_database.open(m_options.dataDir, areaSchemas(), error))
        return false;
    try {
        addAreaRoutes(m_router, m_context, m_options.testMode);
        seedForumCategories(m_forum);
        if (m_options.seedDemo
            && !seedDemoAccount(m_users, m_options.demoEmail, m_options.demoPassword, error))
            return false;
        seedDemoChats(m_context);
        seedDemoForum(m_context);
    } catch (const std::exception &failure) {
        *error = QString::fromUtf8(failure.what());
        return false;
    }
    m_engine = std::make_unique<HttpEngine>(m_router, m_realtime, m_options.engineLimits,
        QDir(m_options.dataDir).filePath(QStringLiteral("uploads")),
        [this] { m_database.closeThreadConnection(); });
    m_port = m_engine->listen(m_options.port, error);
    return m_port != 0;
}

void DevServer::run()
{
    m_engine->run();
}

void DevServer::stop()
{
    m_engine->stop();
}
