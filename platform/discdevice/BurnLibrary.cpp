#include "platform/discdevice/BurnLibrary.h"

#include <libisofs/libisofs.h>

#include <mutex>

using namespace burn;

namespace BurnLibrary {

bool Init() {
    static bool ok = [] {
        if (!burn_initialize()) return false;
        burn_msgs_set_severities(const_cast<char*>("SORRY"), const_cast<char*>("NEVER"),
                                 const_cast<char*>("dravix: "));
        burn_set_verbosity(0);
        // A file drive "stdio:/dev/fd/N" takes the descriptor's access mode:
        // opened write-only it is a random-access write-only drive (role 5),
        // the one file drive libburn erases; a non-empty one is a written
        // disc (appendable), an empty one blank.
        burn_allow_drive_role_4(1 | 8);
        if (iso_init() < 0) return false;
        iso_set_msgs_severities(const_cast<char*>("NEVER"), const_cast<char*>("NEVER"),
                                const_cast<char*>("dravix: "));
        iso_set_local_charset(const_cast<char*>("UTF-8"), 0);
        return true;
    }();
    return ok;
}

std::string TakeMessages(int* osErrno) {
    std::string all;
    int code = 0, messageErrno = 0;
    char text[BURN_MSGS_MESSAGE_LEN];
    char severity[80];
    if (osErrno) *osErrno = 0;
    while (burn_msgs_obtain(const_cast<char*>("SORRY"), &code, text, &messageErrno, severity) > 0) {
        if (!all.empty()) all += "; ";
        all += text;
        if (osErrno && messageErrno) *osErrno = messageErrno;
    }
    return all;
}

std::string IsoErrorText(int code) {
    const char* text = iso_error_to_msg(code);
    return text ? text : "libisofs error";
}

}  // namespace BurnLibrary
