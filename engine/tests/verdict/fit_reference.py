#!/usr/bin/python3
# Writes fit_reference.inc: reference values of the upper regularised incomplete gamma
# function and of both goodness-of-fit tests, from SciPy. Run by hand (Debian python3-scipy):
#   python3 fit_reference.py > fit_reference.inc
import numpy as np
from scipy.special import gammaincc
from scipy.stats import chisquare, power_divergence

dofs = [1, 2, 3, 4, 5, 7, 10, 15, 20, 30, 50, 75, 100, 150, 200, 300, 500, 700, 1000]
xs = [1e-6, 1e-4, 1e-2, 0.1, 0.5, 1, 2, 3, 5, 7.5, 10, 15, 20, 30, 50, 75, 100, 150, 200, 300,
      400, 500, 600, 700, 800, 900, 1000, 1200, 1500, 2000]
print("// Made by fit_reference.py from SciPy; do not edit.")
print("// {a, x, Q(a, x)}: a is half a degree-of-freedom count.")
print("constexpr GammaCase gamma_cases[] = {")
for dof in dofs:
    for x in xs:
        q = gammaincc(dof / 2.0, x)
        print("    {%r, %r, %r}," % (dof / 2.0, x, float(q)))
print("};")

rng = np.random.default_rng(20261217)
print("// {outcomes and counts, expected weights, chi-squared statistic and p, G statistic and p}.")
print("constexpr FitCase fit_cases[] = {")
sets = [
    ([520, 480], [0.5, 0.5]),
    ([500, 500], [0.5, 0.5]),
    ([10, 20, 30, 40], [0.25, 0.25, 0.25, 0.25]),
    ([3, 0, 7, 1], [0.1, 0.2, 0.3, 0.4]),
    ([250, 260, 240, 250], [1, 1, 1, 1]),
]
for k in [2, 3, 5, 8, 16, 32, 64]:
    w = rng.random(k) + 0.05
    n = int(rng.integers(20, 100000))
    c = rng.multinomial(n, w / w.sum())
    sets.append((list(c), list(w)))
for counts, weights in sets:
    counts = np.array(counts, dtype=float)
    weights = np.array(weights, dtype=float)
    n = counts.sum()
    exp = weights * n / weights.sum()
    chi = chisquare(counts, exp)
    g = power_divergence(counts, exp, lambda_="log-likelihood")
    bits = max(1, int(np.ceil(np.log2(len(counts)))))
    outcomes = [format(i, "0%db" % bits) for i in range(len(counts))]
    print('    {R"({%s})", R"({%s})", %r, %r, %r, %r},' % (
        ", ".join('"%s": %d' % (o, int(v)) for o, v in zip(outcomes, counts)),
        ", ".join('"%s": %r' % (o, float(v)) for o, v in zip(outcomes, weights)),
        float(chi.statistic), float(chi.pvalue), float(g.statistic), float(g.pvalue)))
print("};")
