// A density field that counts the evaluations passed through it and refuses those beyond a
// limit: every search and path of a run evaluates the density a bounded number of times, and a
// run over a CountedField ends, like any other error, once it has used its allowance. What it
// does not do: judge whether a count is too many for a molecule (its caller sets the limit).
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <string>

#include "bondpath/topology/molecule.hpp"

namespace bondpath {

// Thrown by a CountedField for the first evaluation beyond its limit and every one after it.
// Not a std::runtime_error: a step that catches those (a bond whose path cannot be traced)
// must not take a spent allowance for a finding about the density.
class EvaluationLimit : public std::exception {
  public:
    explicit EvaluationLimit(std::size_t limit);
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    std::string message_;
};

// Passes evaluations on to `inner` (which must outlive it); threads may share it.
class CountedField : public DensityField {
  public:
    CountedField(const DensityField& inner, std::size_t limit) : inner_(inner), limit_(limit) {}
    DensityPoint evaluate_as(const Vec3& x, wfn::Evaluation what) const override;

    // Evaluations asked for so far, the refused ones among them.
    std::size_t count() const { return count_.load(); }
    bool exhausted() const { return count() > limit_; }

  private:
    void take_one() const;

    const DensityField& inner_;
    const std::size_t limit_;
    mutable std::atomic<std::size_t> count_{0};
};

}  // namespace bondpath
