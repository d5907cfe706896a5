// A process with no window toolkit that reads the image drive of
// MELODARA_IMAGE_DRIVES through the copy engine's module into the image
// named by its second argument, the module being its first. It prints the
// shared objects the read mapped whose name holds "wx" or "gtk", one a
// line, and exits 0 when the read succeeded.
#include "platform/cdcopy/CopyEngine.h"

#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <set>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    auto function = [module](const char* name) { return module ? dlsym(module, name) : nullptr; };
    auto init = reinterpret_cast<CopyInitDeviceManager>(function("InitDeviceManager"));
    auto prepare = reinterpret_cast<CopyInitOperateDialog>(function("InitOperateDialog"));
    auto dump = reinterpret_cast<CopyProcedure>(function("DumpingProcedure"));
    CopyDeviceManager* manager = init ? init() : nullptr;
    if (!manager || manager->list.count == 0 || !prepare || !dump)
        return 1;
    CopyOperation op;
    op.source = manager->list.devices[0];
    op.imagePath = argv[2];
    const bool read = prepare(&op) == 1 && dump() == 0;
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> toolkit;
    for (std::string line; std::getline(maps, line);) {
        const std::size_t slash = line.rfind('/');
        const std::string name = slash == std::string::npos ? "" : line.substr(slash + 1);
        if (name.find("wx") != std::string::npos || name.find("gtk") != std::string::npos)
            toolkit.insert(name);
    }
    for (const std::string& name : toolkit)
        std::printf("%s\n", name.c_str());
    return read ? 0 : 1;
}
