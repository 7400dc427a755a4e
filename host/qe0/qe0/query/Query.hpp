#pragma once
// Query support of element classes: constrainable objects that name one
// property of a class for a framework query. They are only built and bound
// here; no query is evaluated by this layer.

#include <utility>
#include <vector>

#include "qe0/ModelElement.hpp"
#include "qe0/meta/Fwd.hpp"

namespace qe::zero::query {

// How a query treats the classes it searches: the class alone or with its subclasses.
enum class SearchClassMatchMode { ExactClass, IncludeSubclasses };

// A query under construction: it records the properties whose constrainables
// were attached to it, in attachment order.
class AbstractQuery {
public:
    AbstractQuery() = default;
    AbstractQuery(const AbstractQuery&) = delete;
    AbstractQuery& operator=(const AbstractQuery&) = delete;
    virtual ~AbstractQuery();

    void attach(const meta::Property& property);
    const std::vector<meta::Property>& attachedProperties() const noexcept { return m_attached; }

private:
    std::vector<meta::Property> m_attached;
};

// Where a constrainable belongs: to one query (an instance of the class's
// Constrainables) or to a class as a whole (the static per-property accessors).
class Attachment {
public:
    AbstractQuery* query() const noexcept { return m_query; }
    // The class of a class-wide attachment; empty for an instance attachment.
    meta::Class metaClass() const;

protected:
    Attachment(AbstractQuery* query, meta::Class (*metaClass)()) noexcept : m_query(query), m_metaClass(metaClass) {}

private:
    AbstractQuery* m_query;
    meta::Class (*m_metaClass)();
};

class InstanceAttachment : public Attachment {
public:
    explicit InstanceAttachment(AbstractQuery& query) noexcept : Attachment(&query, nullptr) {}
};

// Class-wide attachment to X (X::metaClass() names the class, read when asked).
template <class X>
class MetaclassAttachment : public Attachment {
public:
    MetaclassAttachment() noexcept
        : Attachment(
              nullptr, +[]() -> meta::Class { return X::metaClass(); }) {}
};

// One property of a class as a query constraint. Building it with an instance
// attachment attaches the property to that query.
class Constrainable {
public:
    const meta::Property& property() const noexcept { return m_property; }
    const Attachment& attachment() const noexcept { return m_attachment; }

protected:
    Constrainable(meta::Property property, const Attachment& attachment);

private:
    meta::Property m_property;
    Attachment m_attachment;
};

// An attribute whose values are of type T.
template <class T>
class ConstrainableWithAttachment : public Constrainable {
public:
    using value_type = T;
    ConstrainableWithAttachment(const meta::Property& property, const Attachment& attachment)
        : Constrainable(property, attachment) {}
};

// A property whose values are elements of class T.
template <class T>
class ConstrainableRelationWithAttachment : public Constrainable {
public:
    using element_type = T;
    ConstrainableRelationWithAttachment(const meta::Property& property, const Attachment& attachment)
        : Constrainable(property, attachment) {}
};

// The element identity of a class as a query constraint; it has no state.
class ConstrainableUuid {};

// A query and how it matches classes, as generated Constrainables take them together.
using QueryContext = std::pair<AbstractQuery*, SearchClassMatchMode>;

}  // namespace qe::zero::query

namespace qe::zero {

// Root of the per-class query accessors: the query searched, the class it
// searches and the match mode. Generated subclasses add one constrainable
// per stored property, each attached to the query.
class ModelElement::Constrainables {
public:
    Constrainables(query::AbstractQuery& query, const meta::Class& metaClass, query::SearchClassMatchMode mode)
        : m_query(query), m_metaClass(metaClass), m_mode(mode) {}
    // With ModelElement's own meta-class. The context's query must not be null.
    explicit Constrainables(const query::QueryContext& context);

    query::AbstractQuery& getQuery() const noexcept { return m_query; }
    const meta::Class& getMetaClass() const noexcept { return m_metaClass; }
    query::SearchClassMatchMode getMatchMode() const noexcept { return m_mode; }
    // The attachment of this object's members.
    query::InstanceAttachment attachment() const noexcept { return query::InstanceAttachment(m_query); }

private:
    query::AbstractQuery& m_query;
    meta::Class m_metaClass;
    query::SearchClassMatchMode m_mode;
};

}  // namespace qe::zero
