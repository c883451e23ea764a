/*
 * Defers loading the call engine's module until the first request. Requests go through engine(),
 * which loads the module when none is held and then forwards to the one engine kept in m_engine. A
 * failed load throws RtcEngineError and holds nothing, so the next request tries again.
 */
#include "services/rtc_engine_loader.h"

#include <QCoreApplication>
#include <QLibrary>

namespace {

class LoadedOnFirstUseEngine : public RtcEngine
{
public:
    explicit LoadedOnFirstUseEngine(QString moduleFolder)
        : m_moduleFolder(std::move(moduleFolder))
    { }

    QCoro::Task<RtcConnectionPtr> createPeerConnection(
        QJsonObject configuration, QJsonObject constraints) override
    {
        // engine() runs inside the coroutine, so a failed load reaches the caller through the
        // awaited task.
        co_return co_await engine().createPeerConnection(
            std::move(configuration), std::move(constraints));
    }

    QCoro::Task<RtcStreamPtr> getUserMedia(QJsonObject constraints) override
    {
        co_return co_await engine().getUserMedia(std::move(constraints));
    }

    QCoro::Task<RtcStreamPtr> getDisplayMedia(QJsonObject constraints) override
    {
        co_return co_await engine().getDisplayMedia(std::move(constraints));
    }

    bool hasCaptureDevice(const QString &kind) const override
    {
        // A module that cannot be loaded counts as no device, so the query does not throw for it.
        try {
            return engine().hasCaptureDevice(kind);
        } catch (const RtcEngineError &) {
            return false;
        }
    }

private:
    RtcEngine &engine() const
    {
        if (!m_engine)
            load();
        return *m_engine;
    }

    void load() const
    {
        // Never unloaded: its objects and callbacks live as long as the app.
        QLibrary module(m_moduleFolder + QStringLiteral("/velunt-gst"));
        module.setLoadHints(QLibrary::PreventUnloadHint);
        auto create = reinterpret_cast<VeluntCreateGstRtcEngine *>(
            module.resolve(veluntCreateGstRtcEngineName));
        if (!create)
            throw RtcEngineError(
                QStringLiteral("the call engine could not be loaded: ") + module.errorString());
        m_engine.reset(create());
    }

    QString m_moduleFolder;
    // Mutable because the const device query may be what triggers the load.
    mutable std::unique_ptr<RtcEngine> m_engine;
};

} // namespace

std::shared_ptr<RtcEngine> loadedOnFirstUseGstEngine(QString moduleFolder)
{
    // The default needs the application object to exist, because Qt takes the folder from it.
    if (moduleFolder.isEmpty())
        moduleFolder = QCoreApplication::applicationDirPath();
    return std::make_shared<LoadedOnFirstUseEngine>(std::move(moduleFolder));
}
