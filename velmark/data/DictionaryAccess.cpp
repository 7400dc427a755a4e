/*
 * Keeps one shared set of dictionary callbacks in a function-local static and picks a model's
 * container by metaclass.
 */
#include "velmark/data/DictionaryAccess.hpp"

namespace velmark::data {

DictionaryAccess& dictionaryAccess() {
    static DictionaryAccess access;
    return access;
}

Container containerOfModel(qe::zero::Model& model) {
    if (!model) return Container();
    return qe::zero::handle_cast<Container>(model->findTopLevelElement(Container::metaClass()));
}

}  // namespace velmark::data
