// BT::Any casts, text conversions and splitString, as the nodes rely on them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "behaviortree_cpp_v3/basic_types.h"
#include "behaviortree_cpp_v3/utils/safe_any.hpp"
#include "bundled_layers.hpp"

namespace {

using BT::Any;

enum class Color { Red = 0, Green = 1 };

// Runs `read` and gives its what() text, or "" when it did not throw.
std::string errorOf(const std::function<void()>& read) {
  // errorOf catches any std::exception, so BT's own exceptions and standard ones such as
  // std::invalid_argument from stoi both come back as text. Empty text means nothing was thrown;
  // the tests can tell that apart only because every expected message is non-empty.
  try {
    read();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

// Each cast here is exact. 3.0 becomes int 3, 0.5 and 2.5 fit a float exactly, and uint64 7 fits
// an int. A number cast to text uses six decimals, so 0.15 reads 0.150000, and any nonzero number
// casts to true.
TEST(AnyCast, NumbersConvertOnlyWithoutLoss) {
  EXPECT_EQ(Any(42).cast<std::string>(), "42");
  EXPECT_EQ(Any(0.15).cast<std::string>(), "0.150000");
  EXPECT_EQ(Any(42).cast<double>(), 42.0);
  EXPECT_TRUE(Any(42).cast<bool>());
  EXPECT_TRUE(Any(0.5).cast<bool>());
  EXPECT_FALSE(Any(0).cast<bool>());
  EXPECT_EQ(Any(3.0).cast<int>(), 3);
  EXPECT_EQ(Any(0.5).cast<float>(), 0.5f);
  EXPECT_EQ(Any(2.5f).cast<float>(), 2.5f);
  EXPECT_EQ(Any(int64_t{-7}).cast<long>(), -7L);
  EXPECT_EQ(Any(uint64_t{7}).cast<int>(), 7);
  // An int maps to the enum by its value, so 1 gives Green, and the enum casts back to int. A
  // double does not map to the enum; see the lossy table below.
  EXPECT_EQ(Any(1).cast<Color>(), Color::Green);
  EXPECT_EQ(Any(Color::Green).cast<int>(), 1);
  EXPECT_EQ(Any(std::string("abc")).cast<std::string>(), "abc");
  // A character literal is stored as std::string, so it casts to text just like a real string.
  EXPECT_EQ(Any("abc").cast<std::string>(), "abc");
}

// Each case runs one failing cast and compares the full what() text. For integers the range is
// checked first: 5000000000 overflows int with either sign. A float is refused whenever the round
// trip would change the value. 0.15 has no exact float, 16777217 is 2^24+1 (the first int a float
// cannot hold), and INT64_MAX has no exact double.
TEST(AnyCast, LossyOrUnknownConversionsThrowTheirText) {
  struct Case {
    const char* what;
    std::function<void()> read;
    const char* error;
  };
  // Text never casts to a number or a bool, even when it reads as one; parsing text is
  // convertFromString's job. Durations convert neither way. The int-to-duration message names long
  // because integers are stored as a 64-bit type (see castedType below).
  const std::vector<Case> cases = {
      {"empty", [] { Any().cast<int>(); }, "Any::cast failed because it is empty"},
      {"long too large", [] { Any(5000000000L).cast<int>(); }, "Value too large."},
      {"long too small", [] { Any(-5000000000L).cast<int>(); }, "Value too small."},
      {"negative to unsigned", [] { Any(-3).cast<unsigned>(); },
       "Value is negative and can't be converted to signed"},
      {"uint64 too large", [] { Any(uint64_t{1} << 40).cast<int>(); }, "Value too large."},
      {"fraction to int", [] { Any(3.5).cast<int>(); }, "Floating point truncated"},
      {"huge double to int", [] { Any(1e12).cast<int>(); }, "Floating point truncated"},
      {"double to float", [] { Any(0.15).cast<float>(); }, "Floating point truncated"},
      {"int to float", [] { Any(16777217).cast<float>(); }, "Floating point truncated"},
      {"int64 max to double", [] { Any(INT64_MAX).cast<double>(); }, "Floating point truncated"},
      {"text to int", [] { Any(std::string("17")).cast<int>(); },
       "[Any::convert]: no known safe conversion between [SafeAny::SimpleString] and [int]"},
      {"text to bool", [] { Any(std::string("1")).cast<bool>(); },
       "[Any::convert]: no known safe conversion between [SafeAny::SimpleString] and [bool]"},
      {"double to enum", [] { Any(1.0).cast<Color>(); },
       "[Any::convert]: no known safe conversion between [double] and "
       "[(anonymous namespace)::Color]"},
      {"duration to text", [] { Any(std::chrono::milliseconds(250)).cast<std::string>(); },
       "[Any::convert]: no known safe conversion between [std::chrono::duration<long, "
       "std::ratio<1l, 1000l> >] and [std::string]"},
      {"int to duration", [] { Any(250).cast<std::chrono::milliseconds>(); },
       "[Any::convert]: no known safe conversion between [long] and "
       "[std::chrono::duration<long, std::ratio<1l, 1000l> >]"},
  };
  // All cases share one EXPECT, so c.what is streamed into the failure output to name the case
  // that differed.
  for (const Case& c : cases) {
    EXPECT_EQ(errorOf(c.read), c.error) << c.what;
  }
}

// type() reports what was stored, while castedType() reports the internal storage: integers widen
// to int64_t and floats to double.
TEST(AnyCast, KeepsTheOriginalTypeApartFromTheStorage) {
  EXPECT_EQ(Any(7).type(), typeid(int));
  EXPECT_EQ(Any(7).castedType(), typeid(int64_t));
  EXPECT_EQ(Any(2.5f).type(), typeid(float));
  EXPECT_EQ(Any(2.5f).castedType(), typeid(double));
  EXPECT_EQ(Any("x").type(), typeid(std::string));
  EXPECT_TRUE(Any("x").isString());
  EXPECT_TRUE(Any(7u).isNumber());
  EXPECT_TRUE(Any().empty());
}

// Integers parse the way std::stoi does. Leading spaces and a sign are accepted, and reading stops
// at the first character that does not fit. So " 12abc" gives 12, "3.9" gives 3, and "0x1A" gives
// 0, because base ten stops at the x.
TEST(ConvertFromString, NumbersReadLikeTheStandardLibrary) {
  EXPECT_EQ(BT::convertFromString<int>(" 12abc"), 12);
  EXPECT_EQ(BT::convertFromString<int>("3.9"), 3);
  EXPECT_EQ(BT::convertFromString<int>("+7"), 7);
  EXPECT_EQ(BT::convertFromString<int>("0x1A"), 0);
  EXPECT_EQ(BT::convertFromString<unsigned>(" 7x"), 7u);
  EXPECT_EQ(BT::convertFromString<unsigned>("4294967295"), 4294967295u);
  EXPECT_EQ(BT::convertFromString<unsigned>("-0"), 0u);
  EXPECT_EQ(BT::convertFromString<unsigned long>("18446744073709551615"), 18446744073709551615ul);
  EXPECT_EQ(BT::convertFromString<long>("-5000000000"), -5000000000L);
  EXPECT_EQ(BT::convertFromString<double>(" 1e3x"), 1000.0);
  EXPECT_EQ(BT::convertFromString<double>("0.25"), 0.25);
  EXPECT_EQ(BT::convertFromString<float>("2.5"), 2.5f);
  EXPECT_EQ(BT::convertFromString<std::string>(" a b "), " a b ");
  // Vectors split on ';'. A piece that is not a number, or is empty, becomes 0 instead of
  // throwing, so "1;x;3;;5" yields 1,0,3,0,5.
  EXPECT_EQ(BT::convertFromString<std::vector<int>>("1;x;3;;5"), (std::vector<int>{1, 0, 3, 0, 5}));
  EXPECT_EQ(BT::convertFromString<std::vector<double>>("1.5;2;abc"),
            (std::vector<double>{1.5, 2, 0}));

  // Scalar failures keep the standard exception. Its what() is the name of the function that
  // threw, and text out of range raises std::out_of_range rather than giving a clipped value.
  EXPECT_EQ(errorOf([] { BT::convertFromString<int>("xyz"); }), "stoi");
  EXPECT_EQ(errorOf([] { BT::convertFromString<int>("99999999999"); }), "stoi");
  EXPECT_EQ(errorOf([] { BT::convertFromString<double>(""); }), "stod");
  EXPECT_EQ(errorOf([] { BT::convertFromString<float>("abc"); }), "stof");
  EXPECT_THROW(BT::convertFromString<int>("xyz"), std::invalid_argument);
  EXPECT_THROW(BT::convertFromString<int>("99999999999"), std::out_of_range);
}

#ifdef VELMORA_BUNDLED_BTCPP
// The real library wraps these ("-1" gives 4294967295): a Timeout of msec="-1" would wait
// for 49 days instead of reporting the mistake.
TEST(ConvertFromString, UnsignedRefusesWhatItWouldWrap) {
  struct Case {
    std::function<void()> read;
    std::string error;
  };
  // Negative text, with or without leading spaces, and values above the unsigned int maximum are
  // refused. The message quotes the input verbatim and names the target type.
  const std::vector<Case> cases = {
      {[] { BT::convertFromString<unsigned>("-1"); },
       "convertFromString(): [-1] is out of the range of unsigned int"},
      {[] { BT::convertFromString<unsigned>(" -7"); },
       "convertFromString(): [ -7] is out of the range of unsigned int"},
      {[] { BT::convertFromString<unsigned>("5000000000"); },
       "convertFromString(): [5000000000] is out of the range of unsigned int"},
      {[] { BT::convertFromString<unsigned long>("-1"); },
       "convertFromString(): [-1] is out of the range of unsigned long"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf(c.read), c.error);
  }
  // The refusal is a std::out_of_range, the same type the signed parse throws on overflow.
  EXPECT_THROW(BT::convertFromString<unsigned>("-1"), std::out_of_range);
}
#endif

// Bool accepts exactly eight spellings. Anything else throws one shared message: surrounding
// spaces, other words, other digits, or empty text.
TEST(ConvertFromString, WordsAreExact) {
  for (const char* word : {"1", "true", "TRUE", "True"}) {
    EXPECT_TRUE(BT::convertFromString<bool>(word)) << word;
  }
  for (const char* word : {"0", "false", "FALSE", "False"}) {
    EXPECT_FALSE(BT::convertFromString<bool>(word)) << word;
  }
  for (const char* word : {" true", "yes", "2", ""}) {
    EXPECT_EQ(errorOf([word] { BT::convertFromString<bool>(word); }),
              "convertFromString(): invalid bool conversion")
        << word;
  }
  // NodeStatus text must match the upper-case name exactly; lower case throws.
  EXPECT_EQ(BT::convertFromString<BT::NodeStatus>("RUNNING"), BT::NodeStatus::RUNNING);
  EXPECT_EQ(errorOf([] { BT::convertFromString<BT::NodeStatus>("running"); }),
            "Cannot convert this to NodeStatus: running");
  // NodeType maps SubTreePlus to SUBTREE, and an unknown name gives UNDEFINED instead of throwing.
  // PortDirection likewise turns unknown text into INOUT.
  EXPECT_EQ(BT::convertFromString<BT::NodeType>("SubTreePlus"), BT::NodeType::SUBTREE);
  EXPECT_EQ(BT::convertFromString<BT::NodeType>("Sequence"), BT::NodeType::UNDEFINED);
  EXPECT_EQ(BT::convertFromString<BT::PortDirection>("OUTPUT"), BT::PortDirection::OUTPUT);
  EXPECT_EQ(BT::convertFromString<BT::PortDirection>("x"), BT::PortDirection::INOUT);
}

// For a type without a specialization, the call throws a LogicError naming the demangled type and
// also prints a longer notice to stderr. Stderr is captured so that notice can be checked too.
// short has no specialization either.
TEST(ConvertFromString, TypeWithoutConversionIsALogicError) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(errorOf([] { BT::convertFromString<std::chrono::milliseconds>("100"); }),
            "You didn't implement the template specialization of convertFromString for this "
            "type: std::chrono::duration<long, std::ratio<1l, 1000l> >");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "You (maybe indirectly) called BT::convertFromString() for type "
            "[std::chrono::duration<long, std::ratio<1l, 1000l> >], but I can't find the "
            "template specialization.\n\n");
  EXPECT_THROW(BT::convertFromString<short>("1"), BT::LogicError);
}

// Pieces split at each ';'. Empty text gives no pieces, and one trailing separator is dropped, so
// ";" gives one empty piece and ";;" gives two. Spaces inside pieces are kept.
TEST(SplitString, KeepsInnerEmptyPiecesButNoTrailingOne) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a;", {"a"}},
      {";a", {"", "a"}},
      {"a;;b", {"a", "", "b"}},
      {";", {""}},
      {";;", {"", ""}},
      {"a;b;", {"a", "b"}},
      {" a ; b", {" a ", " b"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> pieces;
    // The pieces are views, so to_string copies each into a std::string for the vector comparison.
    for (const BT::StringView& piece : BT::splitString(c.text, ';')) {
      pieces.push_back(piece.to_string());
    }
    EXPECT_EQ(pieces, c.pieces) << '"' << c.text << '"';
  }
}

TEST(SplitString, PiecesParseUpToTheEndOfTheWholeText) {
  const std::string text = "4;;6";
  const auto pieces = BT::splitString(text, ';');
  ASSERT_EQ(pieces.size(), 3u);
  // Reading runs past the piece's own end until a character stops the number. Here the ';' after 4
  // ends it, so text must outlive pieces.
  EXPECT_EQ(BT::convertFromString<int>(pieces[0]), 4);
  // The empty piece starts at the separator, which is not a number.
  EXPECT_THROW(BT::convertFromString<int>(pieces[1]), std::invalid_argument);
  EXPECT_EQ(BT::convertFromString<int>(pieces[2]), 6);
}

TEST(TextForms, StatusesTypesAndPortDefaults) {
  EXPECT_EQ(BT::toStr(BT::NodeStatus::IDLE), "IDLE");
  EXPECT_EQ(BT::toStr(BT::NodeStatus::FAILURE), "FAILURE");
  // An out-of-range status gives empty text in the plain form, but "Undefined" in the coloured
  // form.
  EXPECT_EQ(BT::toStr(static_cast<BT::NodeStatus>(9)), "");
  EXPECT_EQ(BT::toStr(BT::NodeStatus::SUCCESS, true), "\x1b[32mSUCCESS\x1b[0m");
  EXPECT_EQ(BT::toStr(static_cast<BT::NodeStatus>(9), true), "Undefined");
  EXPECT_EQ(BT::toStr(BT::NodeType::SUBTREE), "SubTree");
  std::ostringstream stream;
  // The stream operators print the same names with no separator between them.
  stream << BT::NodeStatus::RUNNING << BT::NodeType::CONTROL << BT::PortDirection::INOUT;
  EXPECT_EQ(stream.str(), "RUNNINGControlInOut");

  // Defaults are kept as text made by the same number-to-text rules as Any, so 0.15 becomes
  // 0.150000 and true becomes 1.
  EXPECT_EQ(BT::InputPort<int>("p", 7, "d").second.defaultValue(), "7");
  EXPECT_EQ(BT::InputPort<bool>("p", true, "d").second.defaultValue(), "1");
  EXPECT_EQ(BT::InputPort<double>("p", 0.15, "d").second.defaultValue(), "0.150000");
  EXPECT_EQ(BT::InputPort<std::string>("p", std::string(""), "d").second.defaultValue(), "");
  // Two arguments: the text is the description, not a default.
  const auto port = BT::InputPort<std::string>("p", "abc");
  EXPECT_EQ(port.second.description(), "abc");
  EXPECT_EQ(port.second.defaultValue(), "");
  // A port declared without a type records a null type.
  EXPECT_EQ(BT::InputPort("untyped").second.type(), nullptr);
  // "name" is reserved, so InputPort throws as soon as a port with that name is declared.
  EXPECT_EQ(errorOf([] { BT::InputPort<int>("name"); }),
            "A port can not use a reserved name. See ReservedPortNames");
}

// BT's exceptions derive from BehaviorTreeException, not from std::runtime_error or
// std::logic_error, so a catch of those standard types would miss them. RuntimeError joins all of
// its arguments into one text.
TEST(Exceptions, AreNotStandardRuntimeOrLogicErrors) {
  const BT::RuntimeError runtime("a", std::string("b"), BT::StringView("c"));
  EXPECT_STREQ(runtime.what(), "abc");
  const std::exception& as_exception = runtime;
  EXPECT_EQ(dynamic_cast<const std::runtime_error*>(&as_exception), nullptr);
  EXPECT_NE(dynamic_cast<const BT::BehaviorTreeException*>(&as_exception), nullptr);
  const BT::LogicError logic("x");
  const std::exception& logic_as_exception = logic;
  EXPECT_EQ(dynamic_cast<const std::logic_error*>(&logic_as_exception), nullptr);
}

}  // namespace
