// Free-standing operations on filters, pins and graphs with which the
// library builds its graphs by hand: filters by class id, pins by
// direction, index and type, the source and parser of a graph, DMO
// decoders, the choice of an audio or video decoder for a splitter pin,
// and the analysis of a media file into a decode chain whose outputs sit
// in a connection manager. Interfaces handed out carry one reference.
#pragma once

#include "platform/dshow/DShowInterfaces.h"

#include <cstddef>

class CDSLibCnManager;
class CDSLibFilterSet;

HRESULT CreateFilterByCom(IBaseFilter** filter, REFCLSID clsid);
// Created by a stand-alone filters manager and added under the name.
HRESULT AddFilterToGraph(IGraphBuilder* graph, IBaseFilter** filter, REFCLSID clsid, const WCHAR* name);
HRESULT CreateDmoFilter(IBaseFilter** filter, REFCLSID dmo, REFGUID category);
// The two settings calls the Qorv4 video decoder gets after its creation
// (codes 3 and 5); the failure of the interface or of either call.
HRESULT ConfigureQorv4Decoder(IBaseFilter* decoder);
// E_INVALIDARG for a FourCC of no Microsoft MPEG-4 decoder.
HRESULT CreateMpeg4DmoDecoder(IBaseFilter** filter, DWORD fourCC);

// The index-th filter with no input and at least one output pin; S_FALSE
// when there are fewer. Either out may be null, not both.
HRESULT FindSourceFilter(IFilterGraph* graph, int index, IBaseFilter** filter, CLSID* clsid);
// The filter that pulls from that source (the source itself when it is no
// async reader); S_FALSE when nothing pulls from it.
HRESULT FindParserFilter(IFilterGraph* graph, int index, IBaseFilter** filter, CLSID* clsid);
HRESULT CountPins(IBaseFilter* filter, int* inputs, int* outputs);

// E_FAIL (and a null pin) when the filter has no such pin.
HRESULT GetPin(IBaseFilter* filter, PIN_DIRECTION dir, int index, IPin** pin);
HRESULT GetInputPin(IBaseFilter* filter, int index, IPin** pin);
HRESULT GetOutputPin(IBaseFilter* filter, int index, IPin** pin);
// Kind -1 every pin, 0 video, 1 audio, 2 text; another kind gives S_FALSE.
HRESULT CountPinsOfKind(IBaseFilter* filter, PIN_DIRECTION dir, int kind, int* count);
// S_OK when an offered type has the major type (and subtype, when given).
HRESULT PinOffersType(IPin* pin, REFGUID major, const GUID* subtype);
HRESULT GetPinOfType(IBaseFilter* filter, PIN_DIRECTION dir, int index, REFGUID major, const GUID* subtype,
                     IPin** pin);

// UTF-16 to UTF-8 and back; E_FAIL when the result (with its terminating
// zero) does not fit the capacity: nothing is cut.
HRESULT ToNarrow(char* target, std::size_t capacity, const WCHAR* source);
HRESULT ToWide(WCHAR* target, std::size_t capacity, const char* source);

// The decoder to put after a splitter's output pin (not in the graph);
// S_FALSE when the pin needs none.
HRESULT SelectAudioDecoder(IBaseFilter** decoder, IGraphBuilder* graph, IPin* pin);
HRESULT SelectVideoDecoder(IBaseFilter** decoder, IGraphBuilder* graph, IPin* pin);

// Builds source, splitter and a decoder for the first video and the first
// audio stream of the file in the graph, and records their outputs in the
// manager. E_INVALIDARG for a file with no playable stream.
HRESULT BuildDecodeChain(const WCHAR* path, IGraphBuilder* graph, CDSLibCnManager* manager, CDSLibFilterSet* set);
