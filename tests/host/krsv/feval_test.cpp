#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "fl/messages.hpp"
#include "krsv/feval.hpp"

namespace ex = foundation::core::except;
using krdiag::util::diagnostics;
using krsv::Value;

namespace {

const ex::IMsgIDException& onlyMessage(const diagnostics& d) {
    if (d.count() != 1) throw std::logic_error("expected exactly one report, got " + std::to_string(d.count()));
    return dynamic_cast<const ex::IMsgIDException&>(d.item(0));
}

std::u16string textArg(const ex::IMsgIDException& e, std::size_t i) {
    const auto& a = e.getArguments().at(i);
    if (const auto* u = std::get_if<std::u16string>(&a)) return *u;
    const auto& s = std::get<std::string>(a);
    return std::u16string(s.begin(), s.end());
}

// Stands for a class-system object handed to the environment.
struct FakeHandle {
    int id;
};

}  // namespace

TEST(CallByName, installed_function_gets_inputs_and_nargout_and_fills_outputs) {
    std::vector<Value> seenInputs;
    int seenNargout = -1;
    krsv::ScopedFunction f("coder.internal.CoderDataStaticAPI.constructCSCAttributesSchema",
                           [&](const std::vector<Value>& in, int nargout) {
                               seenInputs = in;
                               seenNargout = nargout;
                               return std::vector<Value>{Value(u"schema-text")};
                           });
    const Value ins[] = {Value::object(std::make_shared<FakeHandle>(FakeHandle{7}))};
    Value outs[1];
    diagnostics d = diagnostics::getEmptyInstance();
    const int status =
        krsvFEVAL_NoThrow(1, outs, 1, ins, "coder.internal.CoderDataStaticAPI.constructCSCAttributesSchema", &d);
    EXPECT_EQ(status, kKrsvFevalSuccess);
    EXPECT_FALSE(d.hasAny());
    EXPECT_EQ(seenNargout, 1);
    ASSERT_EQ(seenInputs.size(), 1u);
    const auto* handle = seenInputs[0].objectAs<std::shared_ptr<FakeHandle>>();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ((*handle)->id, 7);
    EXPECT_EQ(outs[0].text(), std::optional<std::u16string>(u"schema-text"));
}

TEST(CallByName, no_outputs_requested_and_extra_results_are_dropped) {
    int calls = 0;
    krsv::ScopedFunction f("copyDictionary", [&](const std::vector<Value>& in, int nargout) {
        ++calls;
        EXPECT_EQ(nargout, 0);
        EXPECT_EQ(in.at(2).text(), std::optional<std::u16string>(u"paste"));
        return std::vector<Value>{Value(1.0)};
    });
    const Value ins[] = {Value::object(1), Value::object(2), Value("paste")};
    EXPECT_EQ(krsvFEVAL_NoThrow(0, nullptr, 3, ins, "copyDictionary"), kKrsvFevalSuccess);
    EXPECT_EQ(calls, 1);
}

TEST(CallByName, failures_give_a_status_and_one_report) {
    krsv::ScopedFunction throwsMessage("throwsMessage", [](const std::vector<Value>&, int) -> std::vector<Value> {
        ex::throwMessage(CorvennaCoderApp::data::DuplicateName(u"Entry1"));
    });
    krsv::ScopedFunction throwsStd("throwsStd", [](const std::vector<Value>&, int) -> std::vector<Value> {
        throw std::runtime_error("bad state");
    });
    krsv::ScopedFunction throwsOther("throwsOther",
                                     [](const std::vector<Value>&, int) -> std::vector<Value> { throw 42; });
    krsv::ScopedFunction returnsNothing("returnsNothing",
                                        [](const std::vector<Value>&, int) { return std::vector<Value>{}; });
    struct Case {
        const char* name;
        const char* function;
        int nOut;
        int nIn;
        bool nullOuts;
        ex::MessageId expected;
        std::vector<std::u16string> args;
    };
    const Case cases[] = {
        {"unknown name",
         "no.such.function",
         0,
         0,
         false,
         {"Quillon:services", "UndefinedFunction"},
         {u"no.such.function"}},
        {"host exception", "throwsMessage", 0, 0, false, {"CorvennaCoderApp:data", "DuplicateName"}, {u"Entry1"}},
        {"std exception",
         "throwsStd",
         0,
         0,
         false,
         {"Quillon:services", "FunctionFailed"},
         {u"throwsStd", u"bad state"}},
        {"other exception",
         "throwsOther",
         0,
         0,
         false,
         {"Quillon:services", "FunctionFailed"},
         {u"throwsOther", u"unknown exception"}},
        {"too few outputs",
         "returnsNothing",
         2,
         0,
         false,
         {"Quillon:services", "TooFewOutputs"},
         {u"returnsNothing", u"2", u"0"}},
        {"negative output count",
         "returnsNothing",
         -1,
         0,
         false,
         {"Quillon:services", "InvalidFunctionCall"},
         {u"returnsNothing"}},
        {"negative input count",
         "returnsNothing",
         0,
         -3,
         false,
         {"Quillon:services", "InvalidFunctionCall"},
         {u"returnsNothing"}},
        {"outputs requested into no array",
         "returnsNothing",
         1,
         0,
         true,
         {"Quillon:services", "InvalidFunctionCall"},
         {u"returnsNothing"}},
    };
    for (const auto& c : cases) {
        Value outs[2] = {Value("untouched"), Value("untouched")};
        diagnostics d = diagnostics::getEmptyInstance();
        const int status = krsvFEVAL_NoThrow(c.nOut, c.nullOuts ? nullptr : outs, c.nIn, nullptr, c.function, &d);
        EXPECT_EQ(status, kKrsvFevalFailure) << c.name;
        const auto& m = onlyMessage(d);
        EXPECT_EQ(m.getMessageId(), c.expected) << c.name;
        ASSERT_EQ(m.getArguments().size(), c.args.size()) << c.name;
        for (std::size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(textArg(m, i), c.args[i]) << c.name << " " << i;
        EXPECT_EQ(outs[0].text(), std::optional<std::u16string>(u"untouched")) << c.name;
    }
}

TEST(CallByName, null_function_name_is_a_reported_failure) {
    diagnostics d = diagnostics::getEmptyInstance();
    EXPECT_EQ(krsvFEVAL_NoThrow(0, nullptr, 0, nullptr, nullptr, &d), kKrsvFevalFailure);
    EXPECT_EQ(onlyMessage(d).getMessageId().key, "InvalidFunctionCall");
}

TEST(CallByName, failure_without_diagnostics_requested_still_gives_the_status) {
    EXPECT_EQ(krsvFEVAL_NoThrow(1, nullptr, 0, nullptr, "processcsc"), kKrsvFevalFailure);
}

TEST(CallByName, reported_host_exception_keeps_its_type) {
    krsv::ScopedFunction f("fails", [](const std::vector<Value>&, int) -> std::vector<Value> {
        ex::throwMessage(CorvennaCoderApp::data::CannotDeleteLegacyCoderData());
    });
    diagnostics d = diagnostics::getEmptyInstance();
    ASSERT_EQ(krsvFEVAL_NoThrow(0, nullptr, 0, nullptr, "fails", &d), kKrsvFevalFailure);
    EXPECT_THROW(d.item(0).rethrow(), ex::Exception<CorvennaCoderApp::data::CannotDeleteLegacyCoderData>);
}

TEST(CallByName, function_may_call_another_by_name) {
    krsv::ScopedFunction inner("inner", [](const std::vector<Value>& in, int) {
        return std::vector<Value>{Value(in.at(0).number().value_or(0) * 2)};
    });
    krsv::ScopedFunction outer("outer", [](const std::vector<Value>& in, int) {
        Value result[1];
        if (krsvFEVAL_NoThrow(1, result, 1, in.data(), "inner") != kKrsvFevalSuccess) throw std::runtime_error("inner");
        return std::vector<Value>{result[0]};
    });
    const Value ins[] = {Value(21.0)};
    Value outs[1];
    ASSERT_EQ(krsvFEVAL_NoThrow(1, outs, 1, ins, "outer"), kKrsvFevalSuccess);
    EXPECT_EQ(outs[0].number(), std::optional<double>(42.0));
}

TEST(FunctionRegistry, install_replace_and_uninstall) {
    auto returning = [](double v) {
        return [v](const std::vector<Value>&, int) { return std::vector<Value>{Value(v)}; };
    };
    const std::string name = "registry.test.function";
    EXPECT_FALSE(krsv::isFunctionInstalled(name));
    krsv::installFunction(name, returning(1));
    krsv::installFunction(name, returning(2));
    Value out[1];
    ASSERT_EQ(krsvFEVAL_NoThrow(1, out, 0, nullptr, name.c_str()), kKrsvFevalSuccess);
    EXPECT_EQ(out[0].number(), std::optional<double>(2));
    EXPECT_TRUE(krsv::uninstallFunction(name));
    EXPECT_FALSE(krsv::uninstallFunction(name));
    EXPECT_FALSE(krsv::isFunctionInstalled(name));
}

TEST(FunctionRegistry, scoped_function_hides_and_restores_the_installed_one) {
    auto returning = [](double v) {
        return [v](const std::vector<Value>&, int) { return std::vector<Value>{Value(v)}; };
    };
    const std::string name = "registry.test.scoped";
    krsv::installFunction(name, returning(1));
    auto call = [&] {
        Value out[1];
        return krsvFEVAL_NoThrow(1, out, 0, nullptr, name.c_str()) == kKrsvFevalSuccess ? *out[0].number() : -1.0;
    };
    {
        auto a = std::make_unique<krsv::ScopedFunction>(name, returning(2));
        auto b = std::make_unique<krsv::ScopedFunction>(name, returning(3));
        EXPECT_EQ(call(), 3);
        a.reset();  // ends out of order: the live, newer scope still answers
        EXPECT_EQ(call(), 3);
        b.reset();
    }
    EXPECT_EQ(call(), 1);
    EXPECT_TRUE(krsv::uninstallFunction(name));
    EXPECT_EQ(call(), -1);
}

TEST(FunctionRegistry, empty_name_or_function_is_refused) {
    EXPECT_THROW(krsv::installFunction("", [](const std::vector<Value>&, int) { return std::vector<Value>{}; }),
                 std::invalid_argument);
    EXPECT_THROW(krsv::installFunction("x", krsv::Function()), std::invalid_argument);
    EXPECT_THROW(krsv::ScopedFunction("y", krsv::Function()), std::invalid_argument);
}

TEST(Value, kinds_answer_only_their_own_accessor) {
    const Value empty, number(2.5), utf8("h\xc3\xa9"), utf16(u"x"), object = Value::object(FakeHandle{3});
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(number.number(), std::optional<double>(2.5));
    EXPECT_FALSE(number.text().has_value());
    EXPECT_EQ(utf8.text(), std::optional<std::u16string>(u"h\u00e9"));
    EXPECT_EQ(utf16.text(), std::optional<std::u16string>(u"x"));
    EXPECT_FALSE(utf16.number().has_value());
    ASSERT_NE(object.objectAs<FakeHandle>(), nullptr);
    EXPECT_EQ(object.objectAs<FakeHandle>()->id, 3);
    EXPECT_EQ(object.objectAs<int>(), nullptr);
    EXPECT_EQ(number.objectAs<double>(), nullptr);
    EXPECT_TRUE(Value::object(std::any()).isEmpty());
}
