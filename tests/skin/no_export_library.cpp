// A loadable library that is not a skin library: it has no picture exports.
extern "C" int NotASkinLibrary() { return 1; }
