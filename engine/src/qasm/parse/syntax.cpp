// Deep copies of the syntax tree, made in one place so the variants' copy code is compiled
// once rather than in every reader.
#include "qasm/parse/syntax.hpp"

namespace vop::qasm {

Expression::Expression(const Expression& other) = default;
Expression& Expression::operator=(const Expression& other) = default;

Statement::Statement(const Statement& other) = default;
Statement& Statement::operator=(const Statement& other) = default;

}  // namespace vop::qasm
