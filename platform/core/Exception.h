// The base of every error this system raises, and the report that shows an error no handler
// caught. The application installs its report (an error box); until it does, reports go to
// standard error.
#pragma once

#include <exception>
#include <functional>
#include <string>

// An error with a message text (UTF-8) for the user.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

using ExceptionReport = std::function<void(const std::string& message)>;

// Installs the report; an empty function restores the default. Not for use while reports run.
void SetExceptionReport(ExceptionReport report);

// Shows the message of an exception that escaped a handler, on whatever thread caught it. Returns
// when the report is done (for an error box: when the user has closed it).
void HandleException(const std::exception& error);
void HandleException(const std::string& message);

// Runs a handler and reports what it throws instead of letting it escape into a framework or a
// thread that cannot handle it. Returns false when something was reported.
bool Guarded(const std::function<void()>& handler);
