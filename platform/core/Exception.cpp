/*
 * Passes an error's message to the installed record, then to the installed report, or to standard
 * error when there is none. One mutex guards both installed functions for all threads; the detail
 * is per thread and swapped by ReportDetailScope. Guarded feeds escaped exceptions into this path.
 */
#include "Exception.h"

#include "StandardError.h"

#include <mutex>

namespace {

std::mutex reportMutex;
ExceptionReport installedReport;
ExceptionReport installedRecord;
thread_local std::string reportDetail;

// Returns a copy made under the lock, so the function runs unlocked: a report waiting for the user
// blocks no other thread, and one that itself reports an error does not deadlock.
ExceptionReport Current(const ExceptionReport& installed) {
    std::lock_guard lock(reportMutex);
    return installed;
}

} // namespace

void SetExceptionReport(ExceptionReport report) {
    std::lock_guard lock(reportMutex);
    installedReport = std::move(report);
}

void SetExceptionRecord(ExceptionReport record) {
    std::lock_guard lock(reportMutex);
    installedRecord = std::move(record);
}

void HandleException(const std::string& message) {
    if (ExceptionReport record = Current(installedRecord))
        record(message);
    if (ExceptionReport report = Current(installedReport)) {
        report(message);
        return;
    }
    SayOnStandardError(message);
}

void HandleException(const std::exception& error) {
    const auto* own = dynamic_cast<const Exception*>(&error);
    // Other exception types set an empty detail, so a nested report does not show the outer
    // error's.
    ReportDetailScope detail(own != nullptr ? own->Detail() : std::string());
    HandleException(std::string(error.what()));
}

const std::string& ReportDetail() {
    return reportDetail;
}

void AddToReportDetail(const std::string& line) {
    if (!reportDetail.empty())
        reportDetail += '\n';
    reportDetail += line;
}

ReportDetailScope::ReportDetailScope(std::string detail) : saved_(std::move(reportDetail)) {
    reportDetail = std::move(detail);
}

ReportDetailScope::~ReportDetailScope() {
    // Scopes must end in reverse order, on the thread that made them.
    reportDetail = std::move(saved_);
}

bool Guarded(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        HandleException(error);
    } catch (...) {
        HandleException(std::string("unknown error"));
    }
    return false;
}
