#include "krsv/warnings.hpp"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <utility>

#include "krdiag/text.hpp"

namespace krsv {
namespace {

struct Channel {
    std::mutex mutex;
    WarningSink hostSink;
    std::vector<std::pair<unsigned long long, WarningSink>> scoped;  // innermost last
    unsigned long long nextToken = 1;
};

Channel& channel() {
    static Channel c;
    return c;
}

WarningSink activeSink() {
    auto& c = channel();
    std::lock_guard lock(c.mutex);
    return c.scoped.empty() ? c.hostSink : c.scoped.back().second;
}

void writeToStandardError(const Warning& w) {
    std::cerr << "Warning: " << krdiag::util::readableString(w.text) << std::endl;
}

Warning toWarning(const foundation::core::except::IException& item) {
    Warning w;
    if (const auto* m = dynamic_cast<const foundation::core::except::IMsgIDException*>(&item)) {
        w.id = m->getMessageId();
        w.arguments = m->getArguments();
    }
    w.text = krdiag::util::getMessageFromDiagnosticItem(item);
    return w;
}

}  // namespace

WarningSink setWarningSink(WarningSink sink) {
    auto& c = channel();
    std::lock_guard lock(c.mutex);
    return std::exchange(c.hostSink, std::move(sink));
}

ScopedWarningSink::ScopedWarningSink(WarningSink sink) {
    auto& c = channel();
    std::lock_guard lock(c.mutex);
    m_token = c.nextToken++;
    c.scoped.emplace_back(m_token, std::move(sink));
}

ScopedWarningSink::~ScopedWarningSink() {
    auto& c = channel();
    std::lock_guard lock(c.mutex);
    std::erase_if(c.scoped, [this](const auto& entry) { return entry.first == m_token; });
}

}  // namespace krsv

void krsvReportAsWarning(const krdiag::util::diagnostics& diag) noexcept {
    for (std::size_t i = 0; i < diag.count(); ++i) {
        try {
            // Looked up per report and called outside the lock: a sink may report again.
            const krsv::WarningSink sink = krsv::activeSink();
            const krsv::Warning w = krsv::toWarning(diag.item(i));
            if (sink) {
                sink(w);
            } else {
                krsv::writeToStandardError(w);
            }
        } catch (...) {
            // A warning that cannot be delivered is dropped; the operation goes on.
        }
    }
}
