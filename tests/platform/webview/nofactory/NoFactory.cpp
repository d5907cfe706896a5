// A module that loads but lacks the browser's factory.
extern "C" __attribute__((visibility("default"))) int MelodaraSomethingElse()
{
    return 1;
}
