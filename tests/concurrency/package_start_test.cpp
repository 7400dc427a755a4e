// The start of the class-system package "velmark.data": first calls on two
// threads at once, concurrent registrations, and a registration refused and
// tried again. Each case needs a process in which nothing is registered yet,
// so it runs in children forked from a test process that has not started the
// class system; a child that does not end in time is killed and fails.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "InMemoryDictionary.hpp"
#include "ozal/Class.hpp"
#include "ozal/ClassInfo.hpp"
#include "ozal/ObjectManager.hpp"
#include "ozal/Package.hpp"
#include "qe0ji/FrameworkClasses.hpp"
#include "qe0ji/Packages.hpp"
#include "velmark/binding/Package.hpp"

namespace {

using namespace std::chrono_literals;

ozal::ClassName named(const char* name) { return ozal::ClassName::intern(name); }

// Whether this process has not registered the packages the cases start.
bool nothingRegistered() {
    return ozal::COSPackage::getPackage(named("velmark.data")) == nullptr &&
           ozal::COSPackage::getPackage(named("qe.zero")) == nullptr;
}

// Runs fn in a child process; "" when it ended well in time, else what went wrong.
std::string inChild(const std::function<void()>& fn, std::chrono::seconds timeout = 20s) {
    const pid_t child = ::fork();
    if (child < 0) return "fork failed";
    if (child == 0) {
        int rc = 0;
        try {
            fn();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            rc = 1;
        } catch (...) {
            rc = 1;
        }
        ::_exit(rc);
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return "the child hung";
        }
        std::this_thread::sleep_for(2ms);
    }
    if (WIFSIGNALED(status)) return "the child ended by signal " + std::to_string(WTERMSIG(status));
    return WEXITSTATUS(status) == 0 ? "" : "the child failed";
}

// Runs both on two threads released together.
void together(const std::function<void()>& a, const std::function<void()>& b) {
    std::atomic<int> ready{0};
    std::exception_ptr failures[2];
    const auto run = [&](const std::function<void()>& fn, std::exception_ptr& failure) {
        ++ready;
        while (ready.load() < 2) std::this_thread::yield();
        try {
            fn();
        } catch (...) {
            failure = std::current_exception();
        }
    };
    std::thread first(run, std::cref(a), std::ref(failures[0]));
    std::thread second(run, std::cref(b), std::ref(failures[1]));
    first.join();
    second.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

void check(bool holds, const char* what) {
    if (!holds) throw std::runtime_error(what);
}

// The reference class is in the package once and answers for its members.
void checkReferenceClass() {
    const std::vector<std::string> names = ozal::COSPackage::getPackage(named("velmark.data"))->classNames();
    check(std::count(names.begin(), names.end(), "velmark.data.CoderDataReference") == 1,
          "the reference class is not in the package once");
    const ozal::COSClass* cls = ozal::COSClass::getClass(named("velmark.data.CoderDataReference"));
    check(cls != nullptr && cls->findMethod("getProperty") != nullptr, "the reference class lost its members");
}

class PackageStart : public ::testing::Test {
protected:
    void SetUp() override {
        if (!nothingRegistered()) GTEST_SKIP() << "needs a process that has not started the class system";
    }
};

TEST_F(PackageStart, first_package_initialisation_and_first_framework_object_on_two_threads_both_end) {
    for (int round = 0; round < 20; ++round) {
        const std::string fault = inChild([] {
            QLInitialize_velmark_data();
            velmark_test::InMemoryDictionary dict;
            zy::ArrayPtr model;
            together([] { ozal::COSPackage::getPackage(named("velmark.data"))->initialize(); },
                     [&] { model = qe::zero::ji::toArray(dict.model); });
            check(qe::zero::ji::extractModel(*model).impl() == dict.model.impl(),
                  "the model's object does not hold it");
            check(ozal::COSClass::getClass(named("velmark.data.StorageClass")) != nullptr,
                  "the package's classes are missing");
        });
        ASSERT_EQ(fault, "") << "round " << round;
    }
}

TEST_F(PackageStart, concurrent_initialisations_under_usm_register_the_reference_class_once) {
    for (int round = 0; round < 20; ++round) {
        const std::string fault = inChild([] {
            ozal::ScopedUSM usm;
            together([] { QLInitialize_velmark_data(); }, [] { QLInitialize_velmark_data(); });
            checkReferenceClass();
        });
        ASSERT_EQ(fault, "") << "round " << round;
    }
}

// Holds the reference class's name before the package adds its own.
class Squatter : public ozal::factory::OzalFactoryClassInfo {
public:
    Squatter() : OzalFactoryClassInfo("CoderDataReference", "velmark.data.CoderDataReference") {}
    bool isHandle() const override { return true; }
};

TEST_F(PackageStart, a_refused_registration_is_refused_the_same_when_tried_again) {
    for (const bool usm : {false, true}) {
        const std::string fault = inChild([usm] {
            std::optional<ozal::ScopedUSM> underUsm;
            if (usm) underUsm.emplace();
            qe::zero::ji::registerPackage(std::make_unique<qe::zero::ji::EmptyParentPackage>("velmark.data"))
                ->addClass(std::make_unique<Squatter>(), 2);
            std::vector<std::string> refusals;
            for (int attempt = 0; attempt < 3; ++attempt) {
                try {
                    QLInitialize_velmark_data();
                } catch (const std::logic_error& e) {
                    refusals.emplace_back(e.what());
                }
            }
            check(refusals.size() == 3, "a registration over a taken name was not refused");
            check(refusals[0] == refusals[1] && refusals[1] == refusals[2], "the retries were refused otherwise");
            check(refusals[0].find("velmark.data.CoderDataReference") != std::string::npos,
                  "the refusal does not name the class");
        });
        EXPECT_EQ(fault, "") << (usm ? "under USM" : "without USM");
    }
}

}  // namespace
