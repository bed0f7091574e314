#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeProcessProbe.h"
#include "process/ProcessControl.h"

// iTunes in a fake process list, running as the probe says. Asked to quit, it ends at the first
// look after the first wait, or never; started, it runs. Every call is noted in `calls`. Time
// passes only in its waits: 20 s at each look at the clock.
class FakeProcessControl : public ProcessControl {
public:
  enum class OnQuit {
    Ends,
    Stays,           // asking to quit changes nothing, as an iTunes asking its own question
    EndsButReturns,  // ends, but another iTunes is started meanwhile
  };

  explicit FakeProcessControl(FakeProcessProbe& probe) : probe_(probe) {}

  OnQuit onQuit = OnQuit::Ends;
  std::string askFailure;    // what askToQuit answers
  std::string startFailure;  // what start answers
  std::vector<std::string> calls;
  // Runs at each start, as iTunes reading its library would.
  std::function<void()> onStart;

  std::unique_ptr<RunningProgram> find(const std::string& executableName) override {
    calls.push_back("find " + executableName);
    return std::make_unique<Running>(*this);
  }

  std::string start(const std::string& executableName, const std::string& appId) override {
    calls.push_back("start " + executableName + " or " + appId);
    if (!startFailure.empty()) return startFailure;
    probe_.running = true;
    if (onStart) onStart();
    return startFailure;
  }

private:
  class Running : public RunningProgram {
  public:
    explicit Running(FakeProcessControl& owner) : owner_(owner) {}

    std::string askToQuit() override {
      owner_.calls.push_back("ask to quit");
      if (!owner_.askFailure.empty()) return owner_.askFailure;
      asked_ = true;
      return {};
    }

  protected:
    std::chrono::steady_clock::time_point now() const override {
      time_ += std::chrono::seconds(20);
      return time_;
    }
    std::vector<ProcessEndSignal> stillRunning() override {
      // The first look after asking comes before any wait.
      if (asked_ && ++looks_ > 1 && owner_.onQuit != OnQuit::Stays && owner_.probe_.running) {
        owner_.calls.push_back("ended");
        owner_.probe_.running = owner_.onQuit == OnQuit::EndsButReturns;
        asked_ = false;
        return {};
      }
      if (!owner_.probe_.running) return {};
      return {kSignal};
    }
    void waitPlainly(const std::vector<ProcessEndSignal>&, std::chrono::milliseconds) override {
      owner_.calls.push_back("wait");
    }

  private:
    FakeProcessControl& owner_;
    mutable std::chrono::steady_clock::time_point time_{};
    bool asked_ = false;
    int looks_ = 0;
  };

public:
  // The one signal its process gives.
  static constexpr ProcessEndSignal kSignal = 7;

private:
  FakeProcessProbe& probe_;
};
