// Test helper: integrates a solved profile segment by segment, sampling inside every segment, so a test
// can check where the profile really ends and the extremes it passes through.
#pragma once

#include <algorithm>
#include <cmath>

#include "nc/Plan_Profile.h"

struct PlanTrace {
    double x, v, a;       // state after the last segment
    double v_max, v_min;  // extremes of the velocity over the whole profile
    double a_max, a_min;  // extremes of the acceleration
    double t_min;         // shortest segment duration (a negative one is a fault)
};

inline PlanTrace plan_trace(const Plan_MoveData &p, bool sine, double x0, double v0, double a0,
                            int segments = PLAN_SEGMENTS, int samples = 32)
{
    PlanTrace r{x0, v0, a0, v0, v0, a0, a0, 0.0};
    for (int k = 0; k < segments; ++k) {
        const double tau = p.t_index[k];
        const double J = p.j_index[k];
        r.t_min = std::min(r.t_min, tau);
        if (!(tau > 0.0)) {
            continue;
        }
        const double w = M_PI / tau;
        double xs = 0, vs = 0, as = 0;
        for (int i = 1; i <= samples; ++i) {
            const double u = tau * i / samples;
            if (sine) {
                as = r.a + J * (1.0 - std::cos(w * u)) / w;
                vs = r.v + r.a * u + J * u / w - J * std::sin(w * u) / (w * w);
                xs = r.x + r.v * u + r.a * u * u / 2 + J * u * u / (2 * w) -
                     J * (1.0 - std::cos(w * u)) / (w * w * w);
            } else {
                as = r.a + J * u;
                vs = r.v + r.a * u + J * u * u / 2;
                xs = r.x + r.v * u + r.a * u * u / 2 + J * u * u * u / 6;
            }
            r.v_max = std::max(r.v_max, vs);
            r.v_min = std::min(r.v_min, vs);
            r.a_max = std::max(r.a_max, as);
            r.a_min = std::min(r.a_min, as);
        }
        r.x = xs;
        r.v = vs;
        r.a = as;
    }
    return r;
}
