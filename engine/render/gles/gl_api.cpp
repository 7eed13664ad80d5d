#include "engine/render/gles/gl_api.h"

#include <cstring>

namespace viza::gles {

bool GlApi::load(Lookup lookup, std::string& error) {
    struct Entry {
        const char* name;
        void* slot;  // the member, a function pointer of the size of a data pointer
        std::size_t size;
    };
#define VIZA_GL_ENTRY(name, type) {"gl" #name, &name, sizeof(type)},
    const Entry entries[] = {VIZA_GL_FUNCTIONS(VIZA_GL_ENTRY)};
#undef VIZA_GL_ENTRY
    for (const Entry& e : entries) {
        void* found = lookup(e.name);
        if (!found || e.size != sizeof(found)) {
            error = std::string("the GL context has no ") + e.name;
            return false;
        }
        std::memcpy(e.slot, &found, sizeof(found));
    }
    return true;
}

}  // namespace viza::gles
