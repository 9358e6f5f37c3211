// The count of a CountedField, shared by threads: one atomic increment per evaluation.
#include "bondpath/cli/counted_field.hpp"

namespace bondpath {

EvaluationLimit::EvaluationLimit(std::size_t limit)
    : message_("the density has been evaluated " + std::to_string(limit) +
               " times, all that this run allows") {}

void CountedField::take_one() const {
    if (count_.fetch_add(1) >= limit_) throw EvaluationLimit(limit_);
}

DensityPoint CountedField::evaluate_as(const Vec3& x, wfn::Evaluation what) const {
    take_one();
    return inner_.evaluate_as(x, what);
}

}  // namespace bondpath
