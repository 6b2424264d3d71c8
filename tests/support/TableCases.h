#pragma once
#include <string>

// The one way to name table cases. In GoogleTest a case is a struct whose first field is
// `const char* Name`, a name made of letters and digits; the table is instantiated as
//   INSTANTIATE_TEST_SUITE_P(Group, Test, ::testing::Values(...), CaseName);
// and `void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }` beside the struct makes
// a failure name the case rather than dump its bytes. In Qt Test a row is named by
// QTest::newRow with a short phrase saying what the case is.

// Names each case of a parameterized test after its Name field.
inline constexpr auto CaseName = [](const auto& info) { return std::string(info.param.Name); };
