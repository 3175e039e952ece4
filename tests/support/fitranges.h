#pragma once

// Random test images that a preset file may carry: each checked field
// brought from its random value into what its rule allows, the other bytes
// left random.

#include "deviceimage.h"
#include "valueranges.h"

#include <utility>

inline void FitToRules(void *record, const QVector<FieldRule> &rules)
{
    for (const FieldRule &r : rules) {
        const int raw = r.Value(record);
        r.SetValue(record, r.codes.isEmpty() ? r.range.min + raw % (r.range.max - r.range.min + 1)
                                             : r.codes.at(raw % r.codes.size()));
    }
}

inline void FitToRules(GroupData &group)
{
    for (OutputData &o : group.output) {
        FitToRules(&o, OutputFieldRules());
        // The high-pass at or below the low-pass, as the crossover editor keeps them.
        XoverData &x = o.crossover;
        if (x.hpf_freq > x.lpf_freq)
            std::swap(x.hpf_freq, x.lpf_freq);
    }
}

inline void FitToRules(SysData &sys)
{
    FitToRules(&sys, SysFieldRules());
}
