/*
 * Connects the engine to the Java activity in both directions. Outgoing calls get an environment
 * for the current thread, open a local reference frame, find the activity through a static field
 * of the player class, then look up and use the requested member by name. Incoming calls reach
 * send_message, which copies the strings and pushes them to the queue registered by the bridge's
 * constructor. Java exceptions are cleared after each step that may raise one, and C++ exceptions
 * are caught at the outer functions.
 */
#include "engine/platform/jni_activity_bridge.h"

#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/platform/answer_queue.h"
#include "engine/platform/utf.h"

namespace viza {

namespace {

// The queue that Java's sendMessage feeds. A native method carries no user data, so the one live
// bridge registers its queue here; the mutex also keeps a queue from going away mid-push.
struct AnswerLink {
    std::mutex mutex;
    AnswerQueue* queue = nullptr;
};

AnswerLink& answer_link() {
    // A function-local static is initialised once, even if a Java thread and the main thread get
    // here together.
    static AnswerLink link;
    return link;
}

// The calling thread's JNIEnv, attaching the thread for this scope when it was not attached.
class ThreadEnv {
public:
    explicit ThreadEnv(JavaVM* vm) : vm_(vm) {
        if (!vm_) {
            return;
        }
        void* env = nullptr;
        // An attached thread already has an environment. Any result other than JNI_OK or
        // JNI_EDETACHED leaves env_ null, which callers must check.
        const jint got = vm_->GetEnv(&env, JNI_VERSION_1_6);
        if (got == JNI_OK) {
            env_ = static_cast<JNIEnv*>(env);
        } else if (got == JNI_EDETACHED) {
            // The NDK's header declares JNIEnv** here, the JDK's void**.
#ifdef __ANDROID__
            JNIEnv* attached = nullptr;
#else
            void* attached = nullptr;
#endif
            if (vm_->AttachCurrentThread(&attached, nullptr) == JNI_OK) {
                env_ = static_cast<JNIEnv*>(attached);
                attached_ = true;
            }
        }
    }
    ~ThreadEnv() {
        // Detaches only what this scope attached; a thread that was attached before must keep its
        // environment, since Java frames may still be running on it.
        if (attached_) {
            vm_->DetachCurrentThread();
        }
    }
    // A copy would detach the thread a second time.
    ThreadEnv(const ThreadEnv&) = delete;
    ThreadEnv& operator=(const ThreadEnv&) = delete;
    JNIEnv* get() const {
        return env_;
    }

private:
    JavaVM* vm_;
    JNIEnv* env_ = nullptr;
    bool attached_ = false;
};

// Every local reference made while it lives is released with it, on every path out.
class LocalFrame {
public:
    explicit LocalFrame(JNIEnv* env) : env_(env) {
        // Calls here make at most four local references: the player class, the activity, its
        // class, and a string. Field and method IDs are not references and take no room.
        constexpr jint capacity = 8;
        ok_ = env_->PushLocalFrame(capacity) == 0;
        if (!ok_) {
            // A failed push leaves an OutOfMemoryError pending, and no frame exists to pop.
            env_->ExceptionClear();
        }
    }
    ~LocalFrame() {
        if (ok_) {
            // Null means that no reference is carried over to the outer frame, so anything needed
            // later must be converted to C++ data first.
            env_->PopLocalFrame(nullptr);
        }
    }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;
    bool ok() const { return ok_; }

private:
    JNIEnv* env_;
    bool ok_ = false;
};

// Must follow each JNI call that can throw, because most JNI functions may not be called while an
// exception is pending. It clears the exception, so a second call would return false.
bool raised(JNIEnv* env) {
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return true;
    }
    return false;
}

// JNI takes names as C strings: one with a NUL inside would name something shorter.
std::optional<std::string> jni_name(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(name);
}

// The running activity and its class, as local references of the current frame.
struct Activity {
    jobject object = nullptr;
    jclass type = nullptr;
};

// Needs an open LocalFrame in the caller: the returned references die when that frame is popped.
std::optional<Activity> find_activity(JNIEnv* env, const JniPlayerClass& player) {
    jclass player_class = env->FindClass(player.class_name.c_str());
    if (raised(env) || !player_class) {
        return std::nullopt;
    }
    jfieldID field = env->GetStaticFieldID(player_class, player.activity_field.c_str(),
                                           player.activity_type.c_str());
    if (raised(env) || !field) {
        return std::nullopt;
    }
    Activity activity;
    activity.object = env->GetStaticObjectField(player_class, field);
    if (raised(env) || !activity.object) {
        return std::nullopt;
    }
    activity.type = env->GetObjectClass(activity.object);
    if (raised(env) || !activity.type) {
        return std::nullopt;
    }
    return activity;
}

// A null `arg` selects the method without parameters; a pointer to an empty view still calls the
// String version with "".
bool call_void(JavaVM* vm, const JniPlayerClass& player, std::string_view method,
               const std::string_view* arg) {
    const auto name = jni_name(method);
    ThreadEnv thread_env(vm);
    JNIEnv* env = thread_env.get();
    if (!name || !env) {
        return false;
    }
    // Declared after thread_env so that it is destroyed first: the frame must be popped while the
    // thread is still attached.
    LocalFrame frame(env);
    if (!frame.ok()) {
        return false;
    }
    const auto activity = find_activity(env, player);
    if (!activity) {
        return false;
    }
    // JNI matches name and signature together, so a method of the same name with other parameters
    // or a return value is not found.
    jmethodID id =
        env->GetMethodID(activity->type, name->c_str(), arg ? "(Ljava/lang/String;)V" : "()V");
    if (raised(env) || !id) {
        return false;
    }
    if (!arg) {
        env->CallVoidMethod(activity->object, id);
        return !raised(env);
    }
    // Goes through UTF-16 because NewStringUTF expects Java's modified UTF-8, which encodes NUL
    // and characters above U+FFFF differently.
    const std::u16string text = utf8_to_utf16(*arg);
    // jsize is a signed 32-bit type, so a longer text would be cut or turn negative in the cast
    // below.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<jsize>::max())) {
        return false;
    }
    std::vector<jchar> units(text.begin(), text.end());
    jstring java_text = env->NewString(units.data(), static_cast<jsize>(units.size()));
    if (raised(env) || !java_text) {
        return false;
    }
    env->CallVoidMethod(activity->object, id, java_text);
    return !raised(env);
}

void JNICALL send_message(JNIEnv* env, jclass, jstring object, jstring method, jstring arg) {
    // Nothing may escape into the JVM; an answer that cannot be copied is lost.
    try {
        // The strings are copied before the mutex is taken, which keeps the lock down to the push
        // itself.
        const auto o = jni_to_utf8(env, object);
        const auto m = jni_to_utf8(env, method);
        const auto a = jni_to_utf8(env, arg);
        if (!o || !m || !a) {
            return;
        }
        AnswerLink& link = answer_link();
        std::lock_guard lock(link.mutex);
        if (link.queue) {
            link.queue->push(*o, *m, *a);
        }
    } catch (...) {
    }
}

}  // namespace

JniActivityBridge::JniActivityBridge(JavaVM* vm, AnswerQueue& answers, JniPlayerClass player)
    : vm_(vm), answers_(answers), player_(std::move(player)) {
    AnswerLink& link = answer_link();
    std::lock_guard lock(link.mutex);
    // From here on Java threads can push into the queue, so it has to outlive this bridge.
    link.queue = &answers_;
}

JniActivityBridge::~JniActivityBridge() {
    AnswerLink& link = answer_link();
    // Waits for any push in progress in send_message.
    std::lock_guard lock(link.mutex);
    if (link.queue == &answers_) {
        link.queue = nullptr;
    }
}

std::optional<std::string> JniActivityBridge::read_static_string(std::string_view field) {
    try {
        const auto name = jni_name(field);
        ThreadEnv thread_env(vm_);
        JNIEnv* env = thread_env.get();
        if (!name || !env) {
            return std::nullopt;
        }
        LocalFrame frame(env);
        if (!frame.ok()) {
            return std::nullopt;
        }
        const auto activity = find_activity(env, player_);
        if (!activity) {
            return std::nullopt;
        }
        jfieldID id = env->GetStaticFieldID(activity->type, name->c_str(), "Ljava/lang/String;");
        if (raised(env) || !id) {
            return std::nullopt;
        }
        jobject value = env->GetStaticObjectField(activity->type, id);
        if (raised(env) || !value) {
            return std::nullopt;
        }
        // The result is built before frame and thread_env are destroyed, so the Java string is
        // still valid while it is read.
        return jni_to_utf8(env, static_cast<jstring>(value));
    } catch (...) {
        return std::nullopt;
    }
}

bool JniActivityBridge::call(std::string_view method) {
    try {
        return call_void(vm_, player_, method, nullptr);
    } catch (...) {
        return false;
    }
}

bool JniActivityBridge::call(std::string_view method, std::string_view arg) {
    try {
        return call_void(vm_, player_, method, &arg);
    } catch (...) {
        return false;
    }
}

bool register_answer_natives(JNIEnv* env, jclass java_class) {
    if (!env || !java_class) {
        return false;
    }
    JNINativeMethod method{};
    method.name = const_cast<char*>("sendMessage");
    // Three strings and no result, matching the last three parameters of send_message; its jclass
    // parameter means the Java method is static.
    method.signature =
        const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    method.fnPtr = reinterpret_cast<void*>(&send_message);
    const bool ok = env->RegisterNatives(java_class, &method, 1) == JNI_OK;
    // raised comes first so that the exception from a failed registration, such as a class without
    // this method, is cleared even when ok is false.
    return !raised(env) && ok;
}

// Tells null from failure: a null string becomes "", so an answer with a null argument still goes
// through, while nullopt means the text could not be read.
std::optional<std::string> jni_to_utf8(JNIEnv* env, jstring text) {
    if (!text) {
        return std::string();
    }
    // Counts UTF-16 units, not characters: one character above U+FFFF counts as two, which is the
    // size the buffer below needs.
    const jsize length = env->GetStringLength(text);
    if (raised(env) || length < 0) {
        return std::nullopt;
    }
    std::vector<jchar> units(static_cast<std::size_t>(length));
    // Copies into our own buffer, so there are no pinned characters to release on the failure
    // path.
    env->GetStringRegion(text, 0, length, units.data());
    if (raised(env)) {
        return std::nullopt;
    }
    return utf16_to_utf8(std::u16string(units.begin(), units.end()));
}

}  // namespace viza
