/*
 * Runs the JNI bridge against a real JVM and a Java test activity. Calls go from the bridge to the
 * activity, and the tests read back through static Java methods what it received. Answers go the
 * other way: a Java thread sends them into the answer queue, and the next engine frame delivers
 * them to the receiver. The fixture resets the Java side before each test and waits for its
 * sending threads afterwards, since the JVM and its static state are shared by all tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <jni.h>

#include <string>
#include <vector>

#include "engine/platform/jni_activity_bridge.h"
#include "engine/platform/null_activity.h"
#include "engine/platform/utf.h"
#include "tests/platform/platform_fixture.h"

namespace viza::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One JVM per process (a second JNI_CreateJavaVM fails), made on first use by the main thread and
// shared by every test of this binary. -Xcheck:jni turns JNI misuse (a call with an exception
// pending, a bad reference) into a fatal error, so such a fault fails the run.
JavaVM* test_vm() {
    // The result is kept even when it is null, so after a failed start later tests fail at once in
    // SetUp instead of trying again.
    static JavaVM* vm = [] {
        std::string class_path = std::string("-Djava.class.path=") + VIZA_TEST_CLASS_PATH;
        std::string check = "-Xcheck:jni";
        // The options only point into class_path and check, so both strings must live until
        // JNI_CreateJavaVM has returned.
        JavaVMOption options[2] = {{class_path.data(), nullptr}, {check.data(), nullptr}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 2;
        args.options = options;
        // An option the JVM doesn't know makes creation fail instead of being dropped silently.
        args.ignoreUnrecognized = JNI_FALSE;
        JavaVM* created = nullptr;
        void* env = nullptr;
        if (JNI_CreateJavaVM(&created, &env, &args) != JNI_OK) {
            return static_cast<JavaVM*>(nullptr);
        }
        JNIEnv* e = static_cast<JNIEnv*>(env);
        jclass player = e->FindClass("com/viza/engine/VizaPlayer");
        // The natives are registered here, before any test runs, so Java code can send answers as
        // soon as a test asks for it.
        if (!player || !register_answer_natives(e, player)) {
            return static_cast<JavaVM*>(nullptr);
        }
        e->DeleteLocalRef(player);
        return created;
    }();
    return vm;
}

// Works on the thread that created the JVM, which is attached by that; on an unattached thread
// GetEnv leaves env null.
JNIEnv* test_env() {
    void* env = nullptr;
    test_vm()->GetEnv(&env, JNI_VERSION_1_8);
    return static_cast<JNIEnv*>(env);
}

// Static methods of the test activity, each call in a local frame of its own so the test's own
// references never pile up on the main thread (which never returns to Java to free them).
class Java {
public:
    // Popping the frame frees every local reference made since, so a jstring or jobject from this
    // class must not be used once the Java object is gone. Frames nest, so the objects must end in
    // reverse order of creation, as scopes ensure.
    explicit Java(JNIEnv* env) : env_(env) { env_->PushLocalFrame(16); }
    ~Java() { env_->PopLocalFrame(nullptr); }

    // NewString takes raw UTF-16 with a length, so NULs and unpaired surrogates get through. The
    // copy is needed because char16_t and jchar are distinct types.
    jstring text(std::u16string_view units) {
        std::vector<jchar> buf(units.begin(), units.end());
        return env_->NewString(buf.data(), static_cast<jsize>(buf.size()));
    }
    jstring text(std::string_view utf8) { return text(utf8_to_utf16(utf8)); }
    jobject call(const char* name, const char* signature, std::initializer_list<jvalue> args = {}) {
        jclass cls = env_->FindClass("com/viza/test/TestActivity");
        jmethodID id = env_->GetStaticMethodID(cls, name, signature);
        std::vector<jvalue> a(args);
        jobject result = nullptr;
        // The character after the closing parenthesis is the return type: "(Z)V" gives V and "()I"
        // gives I. Whatever else comes, such as L or [, is taken as an object, so other primitive
        // return types are not supported.
        if (signature[std::string_view(signature).find(')') + 1] == 'V') {
            env_->CallStaticVoidMethodA(cls, id, a.data());
        } else if (signature[std::string_view(signature).find(')') + 1] == 'I') {
            // An int can't be returned as a jobject, so it is left in int_result, and the caller
            // reads it before the next int call.
            int_result = env_->CallStaticIntMethodA(cls, id, a.data());
        } else {
            result = env_->CallStaticObjectMethodA(cls, id, a.data());
        }
        EXPECT_FALSE(env_->ExceptionCheck()) << name;
        // A pending exception would make the next JNI call a misuse, which -Xcheck:jni reports, so
        // it is cleared once the test has been marked as failed.
        env_->ExceptionClear();
        return result;
    }
    jint int_result = 0;

private:
    JNIEnv* env_;
};

// A jvalue is a union without a type tag: the member set here must match the method signature, l
// for an object and z for a boolean.
jvalue obj(jobject o) {
    jvalue v;
    v.l = o;
    return v;
}
jvalue flag(bool b) {
    jvalue v;
    v.z = b ? JNI_TRUE : JNI_FALSE;
    return v;
}

std::vector<std::string> take_calls() {
    JNIEnv* env = test_env();
    Java java(env);
    auto array = static_cast<jobjectArray>(java.call("takeCalls", "()[Ljava/lang/String;"));
    std::vector<std::string> out;
    for (jsize i = 0; i < env->GetArrayLength(array); ++i) {
        auto s = static_cast<jstring>(env->GetObjectArrayElement(array, i));
        out.push_back(*jni_to_utf8(env, s));
        // Releasing each element at once keeps the frame small however many calls were recorded.
        env->DeleteLocalRef(s);
    }
    return out;
}

// A null value is passed on as a null Java reference, not as an empty string.
void set_platform_name(const char* value) {
    Java java(test_env());
    java.call("setPlatformName", "(Ljava/lang/String;)V",
              {obj(value ? java.text(value) : nullptr)});
}

void await_senders() {
    Java(test_env()).call("awaitSenders", "()V");
}

class JniBridge : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but GoogleTest still runs TearDown, which is
        // why that one checks for the JVM again.
        ASSERT_NE(test_vm(), nullptr) << "no JVM: is the JDK installed (tools/setup.sh)?";
        Java(test_env()).call("reset", "()V");
        t.bridge.install(std::make_unique<JniActivityBridge>(test_vm(), t.bridge.answers()));
        t.bridge.answers().allow("AdEmpty", {"ReceiveRewardFromAndroid"});
    }
    void TearDown() override {
        if (!test_vm()) {
            return;
        }
        // Threads still sending must finish before the fixture is destroyed, since their answers
        // go to the queue inside t.
        await_senders();
        Java(test_env()).call("forget", "()V");
    }
    ActivityBridge& activity() { return t.bridge.activity(); }
    PlatformEngine t;
};

TEST_F(JniBridge, ReadsTheVendorAsTheActivityReportsIt) {
    struct Case {
        const char* value;
        std::optional<std::string> read;
    };
    const Case cases[] = {
        {"MI", "MI"},     {"VIVO", "VIVO"}, {"OPPO", "OPPO"},
        {"vivo", "vivo"}, {"小米", "小米"}, {nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        set_platform_name(c.value);
        EXPECT_EQ(activity().read_static_string("platformName"), c.read)
            << (c.value ? c.value : "null");
    }
    EXPECT_EQ(activity().read_static_string("noSuchField"), std::nullopt);
    // The view is 14 long: 12 letters, a NUL and an x. Cut at the NUL, it would name the real
    // field and wrongly succeed.
    EXPECT_EQ(activity().read_static_string(std::string_view("platformName\0x", 14)), std::nullopt);
    EXPECT_FALSE(test_env()->ExceptionCheck());
}

TEST_F(JniBridge, CallsEveryAdMethodByName) {
    const auto& methods = ad_host_methods;
    std::vector<std::string> expected;
    for (const char* m : methods) {
        EXPECT_TRUE(activity().call(m)) << m;
        expected.push_back(m);
    }
    EXPECT_TRUE(activity().call("ADShowReward", "Reward"));
    expected.push_back("ADShowReward(Reward)");
    EXPECT_EQ(take_calls(), expected);
}

TEST_F(JniBridge, TextArgumentsReachJavaAsUtf16) {
    // NUL, a character outside the BMP, then a byte that is not UTF-8.
    ASSERT_TRUE(activity().call("ADShowReward", std::string("a\0b\xf0\x9f\x98\x80\xff", 8)));
    Java java(test_env());
    auto units = static_cast<jstring>(java.call("lastAwardUnits", "()Ljava/lang/String;"));
    // U+1F600 becomes a surrogate pair: less 0x10000 it is 0xF600, whose top ten bits 0x3D give
    // d83d and whose low ten bits 0x200 give de00. The stray 0xff becomes fffd.
    EXPECT_EQ(jni_to_utf8(test_env(), units), "61 0 62 d83d de00 fffd");

    ASSERT_TRUE(activity().call("ADShowReward", std::string(1 << 20, 'x')));
    java.call("lastAwardLength", "()I");
    EXPECT_EQ(java.int_result, 1 << 20);
}

TEST_F(JniBridge, EveryFailureIsQuiet) {
    JniActivityBridge missing_class(test_vm(), t.bridge.answers(),
                                    JniPlayerClass{.class_name = "com/viza/engine/NoPlayer"});
    JniActivityBridge missing_field(test_vm(), t.bridge.answers(),
                                    JniPlayerClass{.activity_field = "lastActivity"});
    // With a vendor set, an empty result below must come from the missing class or field, not from
    // a null value.
    set_platform_name("MI");
    EXPECT_EQ(missing_class.read_static_string("platformName"), std::nullopt);
    EXPECT_FALSE(missing_class.call("ADShowBanner"));
    EXPECT_EQ(missing_field.read_static_string("platformName"), std::nullopt);
    EXPECT_FALSE(missing_field.call("ADShowReward", "Reward"));

    EXPECT_FALSE(activity().call("Explode"));
    EXPECT_FALSE(activity().call("NoSuchMethod"));
    EXPECT_FALSE(activity().call("ADShowReward"));       // it takes a String
    EXPECT_FALSE(activity().call("ADShowBanner", "x"));  // it takes nothing
    EXPECT_FALSE(activity().call(std::string_view("ADShowBanner\0", 13)));
    // Failed JNI lookups leave a Java exception pending, so the bridge has to clear it on each of
    // these paths.
    EXPECT_FALSE(test_env()->ExceptionCheck());

    // After this call both a method call and a field read fail, until the call with true brings an
    // activity back.
    Java(test_env()).call("replaceActivity", "(Z)V", {flag(false)});
    EXPECT_FALSE(activity().call("ADShowBanner"));
    EXPECT_EQ(activity().read_static_string("platformName"), std::nullopt);
    Java(test_env()).call("replaceActivity", "(Z)V", {flag(true)});

    // The bridge still works after all that, and nothing reached the log.
    EXPECT_TRUE(activity().call("ADShowBanner"));
    EXPECT_THAT(take_calls(), ElementsAre("ADShowBanner"));
    EXPECT_THAT(t.log.lines(), IsEmpty());
}

TEST_F(JniBridge, RewardAnswersFromAJavaThreadArriveOnTheMainThreadAtTheNextFrame) {
    {
        Java java(test_env());
        java.call("answerRewards", "(Ljava/lang/String;Ljava/lang/String;)V",
                  {obj(java.text("AdEmpty")), obj(java.text("Reward"))});
    }
    ASSERT_TRUE(activity().call("ADShowReward", "Reward"));
    await_senders();
    EXPECT_THAT(t.receiver->rewards, IsEmpty());
    // The Java thread has finished, so the answer is in the queue, and only the frame moves it on.
    EXPECT_EQ(t.bridge.answers().pending(), 1u);

    t.engine.frame();
    EXPECT_THAT(t.receiver->rewards, ElementsAre("Reward"));
    EXPECT_THAT(t.receiver->threads, ElementsAre(std::this_thread::get_id()));
}

TEST_F(JniBridge, AnswerTextsFromJavaArriveAsUtf8) {
    std::u16string awkward = u"fail";
    // The NUL is appended on its own because a string built from a literal would stop there.
    awkward += char16_t{0};
    awkward += u"\U0001F600";
    awkward += char16_t{0xD800};  // unpaired
    {
        Java java(test_env());
        const char* sig = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
        java.call("sendFromThread", sig,
                  {obj(java.text("AdEmpty")), obj(java.text("ReceiveRewardFromAndroid")),
                   obj(java.text(awkward))});
        // Each answer comes from a thread of its own; waiting after each send fixes the order that
        // ElementsAre expects.
        await_senders();
        java.call(
            "sendFromThread", sig,
            {obj(java.text("AdEmpty")), obj(java.text("ReceiveRewardFromAndroid")), obj(nullptr)});
        await_senders();
        java.call("sendFromThread", sig, {obj(nullptr), obj(nullptr), obj(nullptr)});
        await_senders();
    }
    t.engine.frame();
    // The 12 bytes are 4 for "fail", 1 for the NUL, 4 for the emoji and 3 for the U+FFFD that
    // replaces the unpaired surrogate. A null text arrives as an empty string.
    EXPECT_THAT(t.receiver->rewards,
                ElementsAre(std::string("fail\0\xf0\x9f\x98\x80\xef\xbf\xbd", 12), ""));
    EXPECT_EQ(t.log.errors(), 1);  // the nameless answer is refused
}

TEST_F(JniBridge, AnswersStopWhenTheBridgeIsGone) {
    // This replaces the JNI back end, so what Java sends from here on must be discarded and not
    // queued.
    t.bridge.install(std::make_unique<NullActivity>());
    Java java(test_env());
    java.call("sendFromThread", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
              {obj(java.text("AdEmpty")), obj(java.text("ReceiveRewardFromAndroid")),
               obj(java.text("Reward"))});
    await_senders();
    EXPECT_EQ(t.bridge.answers().pending(), 0u);
}

// The main thread never returns to Java, so a local reference the bridge failed to release would
// stay a GC root for the rest of the run. Each round gives the bridge a new activity, a new vendor
// string and a new argument, all watched through weak references; once the Java side drops its
// own references, a collection must free every one of them.
TEST_F(JniBridge, HoldsNoJavaReferenceBetweenCalls) {
    for (int i = 0; i < 2000; ++i) {
        {
            Java java(test_env());
            java.call("replaceActivity", "(Z)V", {flag(true)});
        }
        set_platform_name("OPPO");
        ASSERT_EQ(activity().read_static_string("platformName"), "OPPO");
        ASSERT_TRUE(activity().call("ADShowReward", "Reward"));
        ASSERT_TRUE(activity().call("ADShowBanner"));
        // The failing call is in the loop because error paths must release their references too.
        ASSERT_FALSE(activity().call("Explode"));
    }
    Java java(test_env());
    java.call("forget", "()V");
    java.call("heldObjects", "()I");
    EXPECT_EQ(java.int_result, 0);
}

}  // namespace
}  // namespace viza::test
