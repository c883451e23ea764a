#pragma once

#include "services/rtc_engine.h"

#include <QString>

#include <memory>

// The product's call engine, GStreamer's webrtcbin, lives in the velunt-gst
// module beside the executable and is loaded when a call first needs it: the
// app's start then loads neither GStreamer nor the libraries it pulls in.
// A module that cannot be loaded fails each call with the loader's reason.
// The module is looked for in moduleFolder, by default the executable's.
std::shared_ptr<RtcEngine> loadedOnFirstUseGstEngine(QString moduleFolder = {});

// The module's one entry point: a new engine on this machine's devices.
extern "C" using VeluntCreateGstRtcEngine = RtcEngine * ();
inline constexpr char veluntCreateGstRtcEngineName[] = "veluntCreateGstRtcEngine";
