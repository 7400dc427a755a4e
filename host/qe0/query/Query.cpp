/*
 * Records on a query the property of each constrainable built with that query's attachment; a
 * class-wide attachment has no query, so nothing is recorded for it.
 */
#include "qe0/query/Query.hpp"

#include <utility>

namespace qe::zero::query {

AbstractQuery::~AbstractQuery() = default;

void AbstractQuery::attach(const meta::Property& property) { m_attached.push_back(property); }

meta::Class Attachment::metaClass() const { return m_metaClass ? m_metaClass() : meta::Class(); }

Constrainable::Constrainable(meta::Property property, const Attachment& attachment)
    : m_property(std::move(property)), m_attachment(attachment) {
    // Attaching does not look for duplicates: two constrainables for one property leave two
    // entries.
    if (AbstractQuery* q = m_attachment.query()) q->attach(m_property);
}

}  // namespace qe::zero::query

namespace qe::zero {

ModelElement::Constrainables::Constrainables(const query::QueryContext& context)
    : Constrainables(*context.first, ModelElement::metaClass(), context.second) {}

}  // namespace qe::zero
