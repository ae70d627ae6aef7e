// The base of every error this system raises, and the report that shows an error no handler
// caught. The application installs its report (an error box); until it does, reports go to
// standard error.
#pragma once

#include <exception>
#include <functional>
#include <string>

// An error with a message text (UTF-8) for the user and, where there is more to say (which
// device, and why), a detail shown beneath the message.
class Exception : public std::exception {
public:
    explicit Exception(std::string message, std::string detail = {})
        : message_(std::move(message)), detail_(std::move(detail)) {}
    const std::string& Message() const { return message_; }
    const std::string& Detail() const { return detail_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
    std::string detail_;
};

using ExceptionReport = std::function<void(const std::string& message)>;

// Installs the report; an empty function restores the default. Not for use while reports run.
void SetExceptionReport(ExceptionReport report);
// Installs what keeps every message as well, before the report shows it: the trace installs its
// own when it starts, so this file need not know it. Not for use while reports run.
void SetExceptionRecord(ExceptionReport record);

// Keeps, then shows the message of an exception that escaped a handler, on whatever thread caught
// it. Returns when the report is done (for an error box: when the user has closed it).
void HandleException(const std::exception& error);
void HandleException(const std::string& message);

// The detail of the error being reported on this thread, for the report to show beneath the
// message; "" when it has none. A report handed to another thread takes it along with a
// ReportDetailScope there.
const std::string& ReportDetail();
// Adds a line beneath the detail of the report being shown on this thread: what a modal hook
// did as the box opened (a command it dropped) is said in the box itself.
void AddToReportDetail(const std::string& line);
class ReportDetailScope {
public:
    explicit ReportDetailScope(std::string detail);
    ~ReportDetailScope();
    ReportDetailScope(const ReportDetailScope&) = delete;
    ReportDetailScope& operator=(const ReportDetailScope&) = delete;

private:
    std::string saved_;
};

// Runs a handler and reports what it throws instead of letting it escape into a framework or a
// thread that cannot handle it. Returns false when something was reported.
bool Guarded(const std::function<void()>& handler);
