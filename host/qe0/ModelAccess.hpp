#pragma once
// Internal bridge between elements, collections and the model's undo log.

#include <cstdint>

#include "qe0/Collections.hpp"
#include "qe0/Model.hpp"
#include "qe0/ModelElement.hpp"

namespace qe::zero {

struct ModelAccess {
    using Impl = ModelElement::Impl;
    using Storage = ModelElement::Impl::Storage;

    // Undo records.
    static void recordProperty(Model::Impl& model, Impl& element, std::uint32_t index);
    static void recordContainer(Model::Impl& model, Impl& element);
    // An edit of one of the element's collections, to be reversed on roll-back.
    static void logAction(Model::Impl& model, Impl& element, std::unique_ptr<UndoAction> action);
    // Records every stored property of the element (before it is taken apart).
    static void recordAll(Impl& element);
    // Model membership.
    static void created(Model::Impl& model, Impl& element);
    static void destroyed(Model::Impl& model, Impl& element);
    static void convertedToProxy(Model::Impl& model, Impl& element);
    // How many elements of any model have been turned into proxies: while
    // it stays the same, no element held anywhere became one.
    static std::uint64_t proxyConversions() noexcept;
    static void announce(Impl& element) { element.notifyCreated(); }
    static void markProxy(Impl& element) { element.m_flags |= Impl::kProxy; }
    static void replaceBasic(AbstractElementCollection& collection, std::size_t position, const ModelElement& element);
    static bool recording(const Impl& element) {
        return element.isInModel() && element.m_model && !element.m_model->m_rollingBack && !element.m_model->m_filling;
    }
    // Fill mode, for a reader filling a fresh model (no elements, one open
    // transaction level): neither changes nor creations are recorded for
    // undo. Rolling back the outermost level then empties the model instead
    // of undoing; a roll-back of a nested level cannot be exact, which
    // fillIsExact reports. False (no fill mode) when the model is not fresh.
    static bool beginFill(Model::Impl& model) noexcept;
    static bool filling(const Model::Impl& model) noexcept { return model.m_filling; }
    // False when a nested level was rolled back during the fill, so the
    // filled content cannot be trusted.
    static bool fillIsExact(const Model::Impl& model) noexcept { return !model.m_fillInexact; }
    // Leaves fill mode (nothing when not in it).
    static void endFill(Model::Impl& model) noexcept;
    // Makes room in a model in fill mode for about `elements` elements at
    // once, so that its index and lists do not grow step by step.
    static void reserveFill(Model::Impl& model, std::size_t elements);
};

}  // namespace qe::zero
