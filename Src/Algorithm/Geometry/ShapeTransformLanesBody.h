// The shape transform's lane mapping written once for every vector width. Included (twice, on purpose: no include
// guard) by ShapeTransformLanes.cpp inside a namespace that first defines the width's types and operations: VD
// (doubles), VI (64-bit integers), VM (a lane mask), LANES, GROUPS (groups of four lanes a vector), LANE_FN (the
// target attribute of every function here) and the operations used below. Each operation does in every lane what
// the narrower width does, so every width gives every lane the same bits.

// atan(lo / hi) for 0 <= lo <= hi, hi > 0: the table entry c = i / 32 nearest the quotient (found with a rough
// reciprocal), then atan of (lo - c hi) / (hi + c lo) by its series. ok loses lanes whose step came out too long.
LANE_FN VD AtanRatio(VD lo, VD hi, const TABLES& t, VM& ok)
{
    const VD rough = Mul(lo, RoughReciprocal(hi));
    VD i = RoundToNearest(Mul(rough, Set(ATAN_STEPS)));
    i = Min(Max(i, Set(0)), Set(ATAN_STEPS)); // no number -> 0
    const VD c = Mul(i, Set(1.0 / ATAN_STEPS));
    const VD z = Div(Sub(lo, Mul(c, hi)), Add(hi, Mul(c, lo)));
    ok = And(ok, CmpLE(Abs(z), Set(MAX_ATAN_STEP)));
    const VD z2 = Mul(z, z);
    VD p = Set(1.0 / 9);
    p = Add(Mul(p, z2), Set(-1.0 / 7));
    p = Add(Mul(p, z2), Set(1.0 / 5));
    p = Add(Mul(p, z2), Set(-1.0 / 3));
    const VD series = Add(z, Mul(Mul(z, z2), p));
    return Add(Gather(t.rgAtan, ToInt64(i)), series);
}

// log x for normal positive x: x = 2^E m, m in [1, 2); m = (1 / inv) (1 + r) with inv from the table entry nearest
// m, |r| <= 1/128, and log(1 + r) by its series.
LANE_FN VD Log(VD x, const TABLES& t)
{
    const VI bits = BitsOf(x);
    const VI mant = IAnd(bits, ISet(0x000fffffffffffffLL));
    const VD m = DoubleBits(IOr(mant, ISet(0x3ff0000000000000LL)));
    const VI e = ISub(IShiftRight(bits, 52), ISet(1023));
    // The top seven mantissa bits rounded to six: the entry nearest m, 0..64.
    const VI i = IShiftRight(IAdd(IShiftRight(mant, 45), ISet(1)), 1);
    const VD inv = Gather(t.rgInv, i);
    const VD logc = Gather(t.rgLogC, i);
    const VD r = Sub(Mul(m, inv), Set(1));
    VD p = Set(1.0 / 7);
    p = Add(Mul(p, r), Set(-1.0 / 6));
    p = Add(Mul(p, r), Set(1.0 / 5));
    p = Add(Mul(p, r), Set(-1.0 / 4));
    p = Add(Mul(p, r), Set(1.0 / 3));
    p = Add(Mul(p, r), Set(-1.0 / 2));
    const VD log1p = Add(r, Mul(Mul(r, r), p));
    const VD ed = FromInt64(e);
    return Add(Mul(ed, Set(LN2_HI)), Add(logc, Add(log1p, Mul(ed, Set(LN2_LO)))));
}

// exp x for x in [-700, 700]: x = (64 q + j) ln2 / 64 + r, |r| <= ln2 / 128, exp x = 2^q 2^(j/64) exp r.
LANE_FN VD Exp(VD x, const TABLES& t)
{
    const VD k = RoundToNearest(Mul(x, Set(EXP_STEPS / 0.69314718055994530942)));
    const VD r = Sub(Sub(x, Mul(k, Set(LN2_HI / EXP_STEPS))), Mul(k, Set(LN2_LO / EXP_STEPS)));
    const VI ki = ToInt64(k);
    const VI j = IAnd(ki, ISet(EXP_STEPS - 1));
    VD p = Set(1.0 / 720);
    p = Add(Mul(p, r), Set(1.0 / 120));
    p = Add(Mul(p, r), Set(1.0 / 24));
    p = Add(Mul(p, r), Set(1.0 / 6));
    p = Add(Mul(p, r), Set(1.0 / 2));
    p = Add(Mul(p, r), Set(1));
    p = Add(Mul(p, r), Set(1));
    const VD y = Mul(Gather(t.rgExp2, j), p);
    // 2^q: (k - j) is 64 q, so shifting it by 46 puts q into the exponent field.
    const VI q = IShiftLeft(ISub(ki, j), 46);
    return DoubleBits(IAdd(BitsOf(y), q));
}

// One axis's scaled position, its floor and whether the floor is certain (lanes of ok are cleared otherwise).
LANE_FN VD AxisFloor(const AXIS& a, const VD* col, const VD* row, const VD* num, double dOffset, const TABLES& t,
                     VM& ok)
{
    VD frac;
    if (a.bVanish)
    {
        const int f = 4 + 3 * a.nVanish;
        const VD d2 = Add(col[f], row[f]);
        const VD cross = Sub(row[f + 1], col[f + 1]);
        const VD dot = Add(col[f + 2], row[f + 2]);
        const VD n = Mul(Set(a.dDist), Sqrt(d2));
        const VD den = Sqrt(Mul(dot, Add(n, dot)));
        const VD across = Abs(cross);
        ok = And(ok, And(CmpGT(dot, Set(0)), CmpGT(n, Set(0))));
        ok = And(ok, CmpGT(den, Set(0)));
        const VD lo = Min(across, den), hi = Max(across, den);
        const VD angle = AtanRatio(lo, hi, t, ok);
        const VM steep = CmpGT(across, den);
        const VD measure = Blend(steep, angle, Sub(Set(HALF_PI), angle));
        frac = Mul(measure, Set(a.dInvAngle));
    }
    else
    {
        const VD nearPart = Mul(num[a.nNear], Set(a.dFarLen));
        frac = Div(nearPart, Add(nearPart, Mul(num[a.nFar], Set(a.dNearLen))));
    }
    if (a.dExp != 1.0)
    {
        ok = And(ok, CmpGE(frac, Set(MIN_FRACTION)));
        const VD safe = Blend(ok, Set(1), frac);
        const VD e = Min(Max(Mul(Set(a.dExp), Log(safe, t)), Set(-MAX_POWER_LOG)), Set(MAX_POWER_LOG));
        frac = Exp(e, t);
    }
    const VD d = Add(Mul(frac, Set(a.dScale)), Set(dOffset));
    const VD margin = Add(Mul(Abs(d), Set(REL_MARGIN)), Set(ABS_MARGIN));
    const VD lo = Floor(Sub(d, margin));
    const VD hi = Floor(Add(d, margin));
    ok = And(ok, CmpEQ(lo, hi));
    ok = And(ok, CmpLT(Abs(d), Set(MAX_SCALED)));
    return Blend(ok, Set(0), lo);
}

// Lanes where a and b have strictly opposite signs.
LANE_FN VM Opposite(VD a, VD b)
{
    const VD zero = Set(0);
    return Or(And(CmpLT(a, zero), CmpGT(b, zero)), And(CmpGT(a, zero), CmpLT(b, zero)));
}

// Maps the groups of four lanes that fill whole vectors (all of them when GROUPS is 1) and returns how many it did.
LANE_FN int MapGroups(const CONSTS& c, const double* pCols, size_t nColStride, const double* pRowLanes, int nGroups,
                      bool bPairs, int64_t* pU, int64_t* pV, uint8_t* pState)
{
    const TABLES& t = Tables();
    VD row[FIELDS];
    for (int f = 0; f < FIELDS; f++)
        row[f] = LoadRowLanes(pRowLanes + 4 * f);
    int g = 0;
    for (; g + GROUPS <= nGroups; g += GROUPS)
    {
        VD col[FIELDS];
        for (int f = 0; f < FIELDS; f++)
            col[f] = LoadColumnLanes(pCols + size_t(f) * nColStride, g, bPairs);
        VD num[4];
        for (int e = 0; e < 4; e++)
            num[e] = Sub(col[e], row[e]);
        // Outside: a pair of opposite edges with distances of strictly opposite signs (the edge products are exact,
        // so these signs are the exact code's).
        const unsigned nOutside = MaskBits(Or(Opposite(num[0], num[1]), Opposite(num[2], num[3])));
        uint8_t* pGroupState = pState + 4 * size_t(g);
        if (nOutside == ALL_LANES)
        {
            for (int l = 0; l < LANES; l++)
                pGroupState[l] = LANE_OUTSIDE;
            continue;
        }
        VM ok = AllTrue();
        const VD u = AxisFloor(c.rgAxis[0], col, row, num, c.dOffset, t, ok);
        const VD v = AxisFloor(c.rgAxis[1], col, row, num, c.dOffset, t, ok);
        const unsigned nOk = MaskBits(ok);
        StoreInt64(pU + 4 * size_t(g), ToInt64(u));
        StoreInt64(pV + 4 * size_t(g), ToInt64(v));
        for (int l = 0; l < LANES; l++)
            pGroupState[l] = (nOutside >> l & 1) ? LANE_OUTSIDE : (nOk >> l & 1) ? LANE_FIXED : LANE_EXACT;
    }
    return g;
}
