/*
 * Keeps one converter per pair of type names in a process-wide map that owns them, guarded by a
 * mutex.
 */
#include "ozal/TypeRepository.hpp"

#include <stdexcept>

namespace ozal {

COSTypeRepository& COSTypeRepository::getInstance() {
    // Never destroyed: conversions may be looked up by other statics' destructors.
    static auto* repository = new COSTypeRepository();
    return *repository;
}

// The pointer is borrowed: the lock ends on return, and removing or replacing the conversion can
// end the converter.
Converter* COSTypeRepository::getConversion(std::string_view from, std::string_view to) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_conversions.find(Key(from, to));
    return it == m_conversions.end() ? nullptr : it->second.get();
}

std::unique_ptr<Converter> COSTypeRepository::removeConversion(std::string_view from, std::string_view to) {
    std::lock_guard lock(m_mutex);
    const auto it = m_conversions.find(Key(from, to));
    if (it == m_conversions.end()) return nullptr;
    // Moved out before the erase, which would otherwise destroy it; the caller becomes the owner.
    std::unique_ptr<Converter> converter = std::move(it->second);
    m_conversions.erase(it);
    return converter;
}

void COSTypeRepository::addConversion(std::string_view from, std::string_view to,
                                      std::unique_ptr<Converter> converter) {
    if (!converter) throw std::invalid_argument("addConversion: no converter");
    // Declared before the lock, so it is destroyed after the unlock and a replaced converter's
    // destructor runs without the mutex held.
    std::unique_ptr<Converter> replaced;
    std::lock_guard lock(m_mutex);
    std::unique_ptr<Converter>& slot = m_conversions[Key(from, to)];
    replaced = std::move(slot);
    slot = std::move(converter);
}

}  // namespace ozal
