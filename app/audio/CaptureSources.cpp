/*
 * Steps the recorder through its devices and inputs to build the source list, and later turns a
 * chosen entry back into a recorder selection. The packed item data alone links the two, so device
 * and input numbers must not shift in between. Both walks leave the recorder on the last device
 * and input they chose.
 */
#include "app/audio/CaptureSources.h"

#include "platform/audiocontrols/AudioRecord2Ptr.h"
#include "vrx/VRXTrace.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string text)
{
    // Taking unsigned char matters: tolower is undefined for negative values, which accented bytes
    // can be as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

const char* Not(bool flag)
{
    return flag ? "" : " NOT";
}

} // namespace

bool SkipsCaptureDevice(const std::string& name, int deviceCount)
{
    if (deviceCount <= 1)
        return false;
    const std::string lower = Lower(name);
    return lower == "microsoft soundmapper" || lower == "microsoft sound mapper" || lower == "microsoft ";
}

CaptureSourceList EnumerateCaptureSources(CAudioRecord2Ptr& recorder)
{
    CaptureSourceList list;
    // The counts serve as highest indexes: a DeviceCount() of 1 walks devices 0 and 1.
    const int devices = recorder.DeviceCount() + 1;
    theTrace.Trace(0x8, "AudioCapture: found %d input devices\n", devices);
    for (int d = 0; d < devices; ++d) {
        recorder.SelectDevice(d);
        const bool enabled = recorder.DeviceEnabled();
        const std::string name = recorder.DeviceName();
        const int inputs = recorder.InputCount() + 1;
        theTrace.Trace(0x8, "AudioCapture: device %d (%s) has %d sources and is%s enabled for recording\n", d,
                       name.c_str(), inputs, Not(enabled));
        if (!enabled || SkipsCaptureDevice(name, devices))
            continue;
        for (int s = 0; s < inputs; ++s) {
            recorder.SelectInput(s);
            const std::string input = recorder.InputName();
            const bool selectable = recorder.InputSelectable(), selected = recorder.InputSelected();
            theTrace.Trace(0x8, "AudioCapture: device %d (%s) source %d (%s) is%s selectable (currently%s selected)\n",
                           d, name.c_str(), s, input.c_str(), Not(selectable), Not(selected));
            if (!selectable)
                continue;
            // Taken before the push, the size is the index this entry will get; with two entries
            // listed it is 2.
            if (selected)
                list.selected = static_cast<int>(list.entries.size());
            list.entries.push_back({name + " - " + input, PackCaptureSource(d, s)});
        }
    }
    return list;
}

void SelectCaptureSource(CAudioRecord2Ptr& recorder, DWORD data)
{
    // The device comes first because inputs are numbered within it. For example, 65538 unpacks to
    // device 1, input 2.
    recorder.SelectDevice(CaptureSourceDevice(data));
    const int inputs = recorder.InputCount() + 1;
    for (int s = 0; s < inputs; ++s) {
        recorder.SelectInput(s);
        recorder.SetInputSelected(false);
    }
    recorder.SelectInput(CaptureSourceInput(data));
    recorder.SetInputSelected(true);
}
