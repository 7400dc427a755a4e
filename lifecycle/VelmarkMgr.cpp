/*
 * Creates the facade object on the first getInstance() call, under a once flag, and gives every
 * caller shared ownership of that same object.
 */
#include "velmark/VelmarkMgr.hpp"

#include "lifecycle/VelmarkQE0Mgr.hpp"

namespace velmark {

std::shared_ptr<VelmarkMgr> VelmarkMgr::instance;
std::once_flag VelmarkMgr::initialized;

VelmarkMgr::~VelmarkMgr() = default;

void VelmarkMgr::init() { instance = std::make_shared<VelmarkQE0Mgr>(); }

std::shared_ptr<VelmarkMgr> VelmarkMgr::getInstance() {
    std::call_once(initialized, &VelmarkMgr::init);
    return instance;
}

}  // namespace velmark
