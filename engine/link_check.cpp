// Empty on purpose: each engine library is linked into a shared object built from this file and
// the whole library, with every undefined symbol an error (see CMakeLists.txt).
