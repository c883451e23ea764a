// The entry point of the velunt-gst module that the app loads for its first call.
#include "services/gst_rtc_engine.h"
#include "services/rtc_engine_loader.h"

extern "C" Q_DECL_EXPORT RtcEngine *veluntCreateGstRtcEngine()
{
    return new GstRtcEngine(GstCaptureSources::forThisMachine());
}
