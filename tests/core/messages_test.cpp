/*
 * Sends named operations with an optional argument to the components of one object and checks who
 * got them, how the argument was converted and what was logged. Types offer operations and fields
 * by registering them in describe; send_message looks them up by name and returns how many
 * components it reached. The same number rules are then checked for scene fields and for the
 * arguments of animation events, which have to agree with messages.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>

#include "engine/anim/controller.h"
#include "tests/core/recorder.h"

namespace viza::test {
namespace {

using ::testing::ElementsAre;

// Takes every kind of argument a message can carry and notes what it got.
class Listener : public Behaviour {
public:
    // Only what is registered here can be reached by name. The method types matter too, since the
    // argument is converted to the parameter of the registered method.
    static void describe(TypeInfo<Listener>& t) {
        t.operation("Ping", &Listener::Ping)
            .operation("Say", &Listener::Say)
            .operation("Amount", &Listener::Amount)
            .operation("Count", &Listener::Count)
            .operation("Flag", &Listener::Flag)
            .operation("Exact", &Listener::Exact)
            .operation("Big", &Listener::Big)
            .operation("Fail", &Listener::Fail)
            .field("total", &Listener::total)
            .field("amount", &Listener::amount);
    }
    void Ping() { got.push_back("Ping"); }
    void Say(const std::string& s) { got.push_back("Say " + s); }
    void Amount(float f) { got.push_back("Amount " + std::to_string(f)); }
    void Count(int i) { got.push_back("Count " + std::to_string(i)); }
    void Flag(bool b) { got.push_back(std::string("Flag ") + (b ? "true" : "false")); }
    // Prints 17 significant digits, enough to tell any two doubles apart, so a loss of precision
    // on the way would show in the text.
    void Exact(double d) {
        std::ostringstream s;
        s.precision(17);
        s << "Exact " << d;
        got.push_back(s.str());
    }
    void Big(std::int64_t i) { got.push_back("Big " + std::to_string(i)); }
    void Fail() { throw std::runtime_error("no coins"); }
    std::vector<std::string> got;
    std::int64_t total = 0;  // scene data
    double amount = 0;
};

// Has only Ping, to show that a message reaches every type that registered it.
class Echo : public Behaviour {
public:
    static void describe(TypeInfo<Echo>& t) { t.operation("Ping", &Echo::Ping); }
    void Ping() { ++pings; }
    int pings = 0;
};

// "Bell" carries two Listeners with a Recorder and an Echo between them, so a message has to pass
// over a component without the operation and still reach the last one. The parent is there for the
// path in the log and for the inactive case.
class Messages : public ::testing::Test {
protected:
    Messages() {
        TypeRegistry::global().add<Listener>("TestListener");
        TypeRegistry::global().add<Echo>("TestEcho");
        parent = &t.engine.create_object("Desk");
        go = &t.engine.create_object("Bell", &parent->transform());
        first = &go->add_component<Listener>();
        go->add_component<Recorder>();  // registered, without operations
        echo = &go->add_component<Echo>();
        second = &go->add_component<Listener>();
    }
    TestEngine t;
    GameObject *parent, *go;
    Listener *first, *second;
    Echo* echo;
};

TEST_F(Messages, ReachEveryComponentWithTheOperationDisabledOnesToo) {
    second->set_enabled(false);
    // Two Listeners and the Echo make 3; the Recorder has no operation of this name and isn't
    // counted. The disabled Listener is reached like the others.
    EXPECT_EQ(t.engine.send_message(*go, "Ping"), 3);
    EXPECT_THAT(first->got, ElementsAre("Ping"));
    EXPECT_THAT(second->got, ElementsAre("Ping"));
    EXPECT_EQ(echo->pings, 1);
    EXPECT_EQ(t.log.errors(), 0);
}

TEST_F(Messages, ArgumentsAreConvertedWhereThatIsSafe) {
    struct Case {
        const char* op;
        MessageArg arg;
        const char* got;  // nullptr: refused with an error line naming the operation
    };
    // A number is accepted only if the target type can hold it. 4.0f becomes the int 4, but 2.5f
    // would lose its fraction and is refused. 9007199254740993 is 2^53 + 1, which no double can
    // hold, so it arrives intact only if integers stay integers. 1e19 is above the int64 maximum
    // of about 9.22e18. Bools and strings are never exchanged with numbers.
    const Case cases[] = {
        {"Say", std::string("你好"), "Say 你好"},
        {"Amount", 2.5f, "Amount 2.500000"},
        {"Amount", 3, "Amount 3.000000"},
        {"Count", 4, "Count 4"},
        {"Count", 4.0f, "Count 4"},
        {"Count", -7.0f, "Count -7"},
        {"Count", 2.5f, nullptr},
        {"Count", 1e12f, nullptr},
        {"Count", std::int64_t{3000000000}, nullptr},  // beyond 32 bits
        // Numbers are 64-bit on the way: whole amounts beyond 2^24 arrive whole.
        {"Exact", std::int64_t{16777217}, "Exact 16777217"},
        {"Exact", 16777217.5, "Exact 16777217.5"},
        {"Big", std::int64_t{9007199254740993}, "Big 9007199254740993"},
        {"Big", 4.0, "Big 4"},
        {"Big", 1e19, nullptr},
        {"Big", 0.5, nullptr},
        {"Amount", 1e39, nullptr},  // beyond the float range
        {"Exact", std::string("1"), nullptr},
        {"Flag", true, "Flag true"},
        {"Flag", 1, nullptr},
        {"Say", 5, nullptr},
        {"Say", {}, nullptr},
        {"Ping", std::string("x"), nullptr},
    };
    for (const Case& c : cases) {
        // The inner parentheses build a std::string first; without them two character pointers
        // would be added, which doesn't compile.
        SCOPED_TRACE(c.op + (" with a " + std::string(arg_kind_name(kind_of(c.arg)))));
        first->got.clear();
        t.log.clear();
        t.engine.send_message(*go, c.op, c.arg);
        if (c.got) {
            EXPECT_THAT(first->got, ElementsAre(c.got));
            EXPECT_EQ(t.log.errors(), 0);
        } else {
            // A refused argument means that the operation isn't called at all, rather than called
            // with a default, and the error names type, operation and object path.
            EXPECT_TRUE(first->got.empty());
            EXPECT_TRUE(
                t.log.contains_part(std::string("TestListener.") + c.op + " on \"Desk/Bell\""));
        }
    }
}

TEST_F(Messages, SceneDataBindingsAndEventsCarry64BitNumbers) {
    // An integer that fits int64 stays an integer, down to the smallest value. 2^64 - 1 doesn't
    // fit and turns into a double, as does a number with a fraction.
    EXPECT_EQ(field_detail::number_arg(Json::parse("16777217")),
              MessageArg(std::int64_t{16777217}));
    EXPECT_EQ(field_detail::number_arg(Json::parse("-9223372036854775808")),
              MessageArg(std::numeric_limits<std::int64_t>::min()));
    EXPECT_EQ(field_detail::number_arg(Json::parse("18446744073709551615")),
              MessageArg(18446744073709551615.0));  // beyond int64: a float
    EXPECT_EQ(field_detail::number_arg(Json::parse("0.25")), MessageArg(0.25));

    const TypeInfoBase* info = TypeRegistry::global().find("TestListener");
    const FieldInfo* total = info->field("total");
    const FieldInfo* amount = info->field("amount");
    // Reading a field requires a resolver for object references. The fields read here are numbers,
    // so one that finds nothing is enough.
    struct Refs : RefResolver {
        GameObject* resolve(std::string_view, GameObject&) override { return nullptr; }
    } refs;
    total->read(*first, Json::parse("9007199254740993"), refs);
    EXPECT_EQ(first->total, 9007199254740993);
    // A float spelling with a whole value is accepted for an integer field, and writing the field
    // back gives the plain integer -12.
    total->read(*first, Json::parse("-12.0"), refs);
    EXPECT_EQ(first->total, -12);
    EXPECT_EQ(total->write(*first), Json(-12));
    // A fraction, two numbers beyond int64 and a number in quotes: each must throw, where rounding
    // or wrapping would quietly change scene data.
    for (const char* bad : {"0.5", "1e19", "\"3\"", "18446744073709551615"}) {
        EXPECT_THROW(total->read(*first, Json::parse(bad), refs), FieldError) << bad;
    }
    amount->read(*first, Json::parse("16777217"), refs);
    EXPECT_EQ(first->amount, 16777217.0);

    // Animation events' arguments are read the same way.
    std::string error;
    const auto controller = parse_controller(
        R"({"layers": [{"states": [{"name": "A", "events": [
            {"time": 0, "operation": "Big", "argument": 9007199254740993},
            {"time": 0.5, "operation": "Exact", "argument": 0.1}]}]}]})",
        "c.json", error);
    ASSERT_TRUE(controller) << error;
    const auto& events = controller->layers[0].states[0].events;
    // An integer argument keeps its last digit, which would be lost if the JSON number passed
    // through a double.
    EXPECT_EQ(events[0].argument, MessageArg(std::int64_t{9007199254740993}));
    EXPECT_EQ(events[1].argument, MessageArg(0.1));
}

TEST_F(Messages, UnhandledOrUndeliverableMessagesAreLogged) {
    EXPECT_EQ(t.engine.send_message(*go, "NoSuchThing"), 0);
    EXPECT_TRUE(t.log.contains("Message \"NoSuchThing\" to \"Desk/Bell\" has no receiver"));
    // Switching off the object itself or only its parent blocks the message alike, since what
    // counts is being active in the hierarchy. Each refusal logs one error, and the object is
    // switched on again for the next round.
    for (GameObject* off : {go, parent}) {
        off->set_active(false);
        t.log.clear();
        EXPECT_EQ(t.engine.send_message(*go, "Ping"), 0);
        EXPECT_TRUE(first->got.empty());
        EXPECT_EQ(t.log.errors(), 1);
        off->set_active(true);
    }
    // No frame follows, so the object is only marked and can still be passed; it must refuse
    // messages already.
    t.engine.destroy(go);
    EXPECT_EQ(t.engine.send_message(*go, "Ping"), 0);
    EXPECT_TRUE(first->got.empty());
}

TEST_F(Messages, ExceptionInAnOperationIsLoggedAndTheOthersStillRun) {
    // An operation that throws still counts as reached. Both Listeners are called, so the result
    // and the number of log lines are both 2.
    EXPECT_EQ(t.engine.send_message(*go, "Fail"), 2);
    EXPECT_EQ(t.log.count("Exception in TestListener.Fail on \"Desk/Bell\": no coins"), 2);
    // The components are still in use after the exceptions: the next message reaches all three
    // again.
    EXPECT_EQ(t.engine.send_message(*go, "Ping"), 3);
}

}  // namespace
}  // namespace viza::test
