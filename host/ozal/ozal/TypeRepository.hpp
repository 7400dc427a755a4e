#pragma once
// Conversions between class-system types, keyed by source and target type
// names; one conversion per pair. The repository owns what it holds.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "zy/Array.hpp"

namespace ozal {

class Converter {
public:
    virtual ~Converter() = default;
    // The value converted to the target type; refusals are raised as errors.
    virtual zy::ArrayPtr convert(const zyArray_tag& value) const = 0;
};

class COSTypeRepository {
public:
    static COSTypeRepository& getInstance();

    // The conversion from `from` to `to`; null when none.
    Converter* getConversion(std::string_view from, std::string_view to) const;
    // Hands the conversion back (null when none) without destroying it.
    std::unique_ptr<Converter> removeConversion(std::string_view from, std::string_view to);
    // Takes the conversion over; one held for the pair before is destroyed.
    void addConversion(std::string_view from, std::string_view to, std::unique_ptr<Converter> converter);

private:
    using Key = std::pair<std::string, std::string>;
    mutable std::mutex m_mutex;
    std::map<Key, std::unique_ptr<Converter>, std::less<>> m_conversions;
};

}  // namespace ozal
