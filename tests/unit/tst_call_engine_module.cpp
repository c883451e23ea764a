// The app's call engine comes from the velunt-gst module, loaded on first use
// against the core's symbols in the executable: it loads and captures, and a
// module that is not there fails the call with the loader's reason.
#include "services/rtc_engine_loader.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <QtTest>

class CallEngineModuleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theModuleLoadsAndCaptures()
    {
        qputenv("VELUNT_TEST_MEDIA", "1"); // a test picture and tone instead of devices
        const auto engine = loadedOnFirstUseGstEngine(QStringLiteral(VELUNT_GST_MODULE_DIR));
        QVERIFY(engine->hasCaptureDevice(QStringLiteral("video")));
        const RtcStreamPtr stream = runTask(engine->getUserMedia(
            { { QStringLiteral("audio"), true }, { QStringLiteral("video"), true } }));
        QCOMPARE(stream->audioTracks().size(), 1);
        QCOMPARE(stream->videoTracks().size(), 1);
        for (const RtcTrackPtr &track : stream->tracks())
            track->stop();
    }

    void aMissingModuleFailsTheCall()
    {
        QTemporaryDir empty;
        const auto engine = loadedOnFirstUseGstEngine(empty.path());
        QVERIFY(!engine->hasCaptureDevice(QStringLiteral("audio")));
        try {
            runTask(engine->getUserMedia({ { QStringLiteral("audio"), true } }));
            QFAIL("a call went ahead without its engine");
        } catch (const RtcEngineError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(QLatin1String("could not be loaded")),
                error.what());
        }
    }
};

QTEST_GUILESS_MAIN(CallEngineModuleTest)
#include "tst_call_engine_module.moc"
