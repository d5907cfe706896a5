/*
 * Registers the FFmpeg classes and the audio-compressor category without linking to their code.
 * Each registered function passes its class id to CreateInModule, which fetches the module's entry
 * by name and forwards the call.
 */
#include "platform/dshow/FFmpegClasses.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/LazyModule.h"
#include "platform/dshow/AsfReader.h"
#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/DmoWrapper.h"
#include "platform/dshow/MediaDet.h"
#include "platform/win/WinErrors.h"

#include <utility>

namespace dshow {
namespace {

// An id added here also needs a creator in the module, or its creation ends in
// CLASS_E_CLASSNOTAVAILABLE.
constexpr CLSID kClassIds[] = {
    CLSID_MPEG1Splitter, CLSID_MPEG2Splitter,    CLSID_AviSplitter,     CLSID_DVSplitter,  CLSID_FFmpegSplitter,
    CLSID_MP3Decoder,    CLSID_MpegAudioDecoder, CLSID_ACMWrapper,      CLSID_CMpegVideoCodec,
    CLSID_MjpegDecompressor, CLSID_DVVideoCodec, CLSID_AVIDec,          CLSID_MediaDet,    CLSID_WMAsfReader,
    CLSID_DMOWrapperFilter};

// One instance shared by both entries, constructed at the first call.
com::LazyModule& Module()
{
    static com::LazyModule module(kFFmpegClassesModule);
    return module;
}

HRESULT CreateInModule(REFCLSID clsid, IUnknown* outer, REFIID iid, void** out)
{
    auto create = Module().EntryAs<CreateFFmpegObjectFunction>("CreateFFmpegObject");
    return create ? create(clsid, outer, iid, out) : HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
}

// Without the module the category is empty.
std::vector<ComPtr<IMoniker>> ListCompressorsInModule()
{
    std::vector<ComPtr<IMoniker>> monikers;
    if (auto list = Module().EntryAs<ListFFmpegCompressorsFunction>("ListFFmpegCompressors"))
        list(&monikers);
    return monikers;
}

// The registry's creation function of the class id at that index.
template <std::size_t Index>
HRESULT CreateClass(IUnknown* outer, REFIID iid, void** out)
{
    return CreateInModule(kClassIds[Index], outer, iid, out);
}

// A registered function receives no class id, so each index gets its own instance of CreateClass
// with the id built in.
template <std::size_t... Index>
void RegisterAll(std::index_sequence<Index...>)
{
    (com::RegisterClass(kClassIds[Index], &CreateClass<Index>), ...);
}

} // namespace

// Views the static array, so the span stays valid for the life of the program.
std::span<const CLSID> FFmpegClassIds()
{
    return kClassIds;
}

void RegisterFFmpegClasses()
{
    // Fifteen ids give the indices 0 to 14.
    RegisterAll(std::make_index_sequence<std::size(kClassIds)>());
    RegisterDeviceCategory(CLSID_CAcmCoClassManager, &ListCompressorsInModule);
}

} // namespace dshow
