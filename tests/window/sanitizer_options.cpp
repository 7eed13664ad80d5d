// Read by the leak checker of a sanitizer build at start-up; unused otherwise.
// use_tls=0: the GL driver's worker threads keep dynamic thread-local storage that the leak
// checker's thread walk faults on at exit ("Tracer caught signal 11", then a fatal error after
// every test has passed); without that scan the checker finishes, and what is reachable only
// through thread-local storage is listed in lsan.supp.
extern "C" const char* __lsan_default_options() {
    return "use_tls=0:suppressions=" VIZA_SOURCE_DIR "/tests/window/lsan.supp";
}
