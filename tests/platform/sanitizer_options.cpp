// Read by the leak checker of a sanitizer build at start-up; unused otherwise. The JVM that the
// bridge's tests start keeps its own memory until the process ends, so leaks are reported only for
// allocations that none of its libraries made.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjvm.so\n"
           "leak:libjava.so\n"
           "leak:libzip.so\n"
           "leak:libz.so\n";
}
