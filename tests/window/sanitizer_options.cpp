// Read by the leak checker of a sanitizer build at start-up; unused otherwise.
extern "C" const char* __lsan_default_options() {
    return "suppressions=" VIZA_SOURCE_DIR "/tests/window/lsan.supp";
}
