// The entry of the module of the stock classes on FFmpeg (FFmpegClasses.h).
#include "platform/dshow/AsfReader.h"
#include "platform/dshow/DmoWrapper.h"
#include "platform/dshow/FFmpegAudioDecoder.h"
#include "platform/dshow/FFmpegAudioEncoder.h"
#include "platform/dshow/FFmpegClasses.h"
#include "platform/dshow/FFmpegDemux.h"
#include "platform/dshow/FFmpegVideoDecoder.h"
#include "platform/dshow/MediaDet.h"

#include <type_traits>

namespace {

// Returns null for an unknown class id. The audio encoder has no entry here: its filters are made
// through the monikers of ListFFmpegCompressors.
ClassCreateFunction CreatorOf(REFCLSID clsid)
{
    if (clsid == CLSID_MediaDet)
        return &dshow::CreateMediaDet;
    if (clsid == CLSID_WMAsfReader)
        return &dshow::CreateAsfReader;
    if (clsid == CLSID_DMOWrapperFilter)
        return &dshow::CreateDmoWrapper;
    // Each class looks in its own table and answers null for a foreign id, so the first non-null
    // creator wins.
    for (auto creatorOf : {&CFFmpegDemux::CreatorOf, &CFFmpegAudioDecoder::CreatorOf, &CFFmpegVideoDecoder::CreatorOf})
        if (ClassCreateFunction create = creatorOf(clsid))
            return create;
    return nullptr;
}

} // namespace

// C linkage keeps the exported name plain, since the loading side finds the entry by the string
// "CreateFFmpegObject".
extern "C" __attribute__((visibility("default"))) HRESULT CreateFFmpegObject(REFCLSID clsid, IUnknown* outer,
                                                                             REFIID iid, void** out)
{
    // A lookup by name checks no types, so this ties the signature to the pointer type the caller
    // uses.
    static_assert(std::is_same_v<decltype(&CreateFFmpegObject), dshow::CreateFFmpegObjectFunction>);
    ClassCreateFunction create = CreatorOf(clsid);
    return create ? create(outer, iid, out) : CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" __attribute__((visibility("default"))) void ListFFmpegCompressors(std::vector<ComPtr<IMoniker>>* monikers)
{
    // Same check for the second entry, whose list replaces what the vector held.
    static_assert(std::is_same_v<decltype(&ListFFmpegCompressors), dshow::ListFFmpegCompressorsFunction>);
    *monikers = CFFmpegAudioEncoder::ListCompressors();
}
