// The MP4 source ("Qorv4mp4Source.ax"): the file source on libavformat
// with the mov demuxer (MP4, 3GP, QuickTime).
#include "platform/dshow/FFmpegFileSource.h"
#include "platform/filters/FileSourceModules.h"
#include "platform/filters/ModuleServer.h"

namespace {

class CVxMp4Source : public CFFmpegFileSource {
public:
    CVxMp4Source() : CFFmpegFileSource(CLSID_VxMp4Source, "mov", nullptr) {}
};

} // namespace

namespace module {

HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (clsid != CLSID_VxMp4Source)
        return CLASS_E_CLASSNOTAVAILABLE;
    return CreateInstanceOf(new CModuleObject<CVxMp4Source>(), iid, out);
}

bool MayUnload()
{
    return true;
}

} // namespace module
