// A module without the entries of a filter module.
extern "C" int NoExportsModuleAnswer()
{
    return 42;
}
