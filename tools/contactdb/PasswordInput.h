#pragma once

#include <QString>

namespace contactdb {

// Reads a new password twice: without echo from a terminal, one line each otherwise. Throws
// std::runtime_error when input ends, the password is empty or the two entries differ.
QString readNewPassword();

} // namespace contactdb
