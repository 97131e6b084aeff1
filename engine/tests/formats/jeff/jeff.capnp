# The jeff message layout as a Cap'n Proto schema, written from the byte places the engine
# reads and writes; a test fixture only, for the `capnp` tool's decode and encode. Field names
# follow the layout's; slots the engine leaves null are `unused`.
@0xd1a4f1e086094f47;

struct JeffModule {
  version @0 :UInt32;
  functions @1 :List(JeffFunction);
  strings @2 :List(Text);
  unused @3 :Data;
  tool @4 :Text;
  toolVersion @5 :Text;
  entrypoint @6 :UInt16;
  versionMinor @7 :UInt32;
  versionPatch @8 :UInt32;
}

struct JeffFunction {
  name @0 :UInt16;
  union {
    definition :group {
      body @1 :JeffRegion;
      values @2 :List(JeffValueDecl);
    }
    declaration @3 :Void;
  }
  unused @4 :Data;
}

struct JeffRegion {
  sources @0 :List(UInt32);
  targets @1 :List(UInt32);
  operations @2 :List(JeffOperation);
  unused @3 :Data;
}

struct JeffValueDecl {
  type @0 :JeffType;
  unused @1 :Data;
}

struct JeffType {
  union {
    qubit @0 :Void;
    qureg :group {
      length :union {
        unknown @1 :Void;
        known @2 :UInt32;
      }
    }
    int :group {
      width @3 :UInt8;
    }
    intArray :group {
      width @4 :UInt8;
      length :union {
        unknown @5 :Void;
        known @6 :UInt32;
      }
    }
    floating :group {
      precision @7 :UInt16;
    }
    floatArray :group {
      precision @8 :UInt16;
      length :union {
        unknown @9 :Void;
        known @10 :UInt32;
      }
    }
  }
}

struct JeffOperation {
  inputs @0 :List(UInt32);
  outputs @1 :List(UInt32);
  unused @2 :Data;
  union {
    qubit @3 :JeffQubitOp;
    qureg @4 :JeffQuregOp;
    int @5 :JeffIntOp;
    intArray @6 :JeffIntArrayOp;
    float @7 :JeffFloatOp;
    floatArray @8 :JeffFloatArrayOp;
    controlFlow @9 :JeffControlFlowOp;
    call @10 :JeffCallOp;
  }
}

struct JeffQubitOp {
  union {
    alloc @0 :Void;
    free @1 :Void;
    freeZero @2 :Void;
    measure @3 :Void;
    measureNd @4 :Void;
    reset @5 :Void;
    gate @6 :JeffGate;
  }
}

struct JeffGate {
  union {
    wellKnown @0 :UInt16;
    custom :group {
      name @1 :UInt16;
      qubits @2 :UInt8;
      params @3 :UInt8;
    }
    pauliProductRotation :group {
      paulis @4 :List(UInt16);
    }
  }
  controlQubits @5 :UInt8;
  adjoint @6 :Bool;
  power @7 :UInt8;
}

struct JeffQuregOp {
  union {
    alloc @0 :Void;
    free @1 :Void;
    extractIndex @2 :Void;
    insertIndex @3 :Void;
    extractSlice @4 :Void;
    insertSlice @5 :Void;
    length @6 :Void;
    split @7 :Void;
    join @8 :Void;
    create @9 :Void;
    freeZero @10 :Void;
  }
}

struct JeffIntOp {
  union {
    const1 @0 :Bool;
    const8 @1 :UInt8;
    const16 @2 :UInt16;
    const32 @3 :UInt32;
    const64 @4 :UInt64;
    add @5 :Void;
    sub @6 :Void;
    mul @7 :Void;
    divS @8 :Void;
    divU @9 :Void;
    pow @10 :Void;
    and @11 :Void;
    or @12 :Void;
    xor @13 :Void;
    not @14 :Void;
    minS @15 :Void;
    minU @16 :Void;
    maxS @17 :Void;
    maxU @18 :Void;
    eq @19 :Void;
    ltS @20 :Void;
    lteS @21 :Void;
    ltU @22 :Void;
    lteU @23 :Void;
    abs @24 :Void;
    remS @25 :Void;
    remU @26 :Void;
    shl @27 :Void;
    shr @28 :Void;
    select @29 :Void;
    sext @30 :Void;
    zext @31 :Void;
    trunc @32 :Void;
    toFloatS @33 :Void;
    toFloatU @34 :Void;
  }
}

struct JeffIntArrayOp {
  union {
    const1 @0 :List(Bool);
    const8 @1 :List(UInt8);
    const16 @2 :List(UInt16);
    const32 @3 :List(UInt32);
    const64 @4 :List(UInt64);
    zero @5 :Void;
    getIndex @6 :Void;
    setIndex @7 :Void;
    length @8 :Void;
    create @9 :Void;
  }
  width @10 :UInt8;
}

struct JeffFloatOp {
  union {
    const32 @0 :Float32;
    const64 @1 :Float64;
    add @2 :Void;
    sub @3 :Void;
    mul @4 :Void;
    pow @5 :Void;
    eq @6 :Void;
    lt @7 :Void;
    lte @8 :Void;
    sqrt @9 :Void;
    abs @10 :Void;
    ceil @11 :Void;
    floor @12 :Void;
    isNan @13 :Void;
    isInf @14 :Void;
    exp @15 :Void;
    log @16 :Void;
    sin @17 :Void;
    cos @18 :Void;
    tan @19 :Void;
    asin @20 :Void;
    acos @21 :Void;
    atan @22 :Void;
    atan2 @23 :Void;
    sinh @24 :Void;
    cosh @25 :Void;
    tanh @26 :Void;
    asinh @27 :Void;
    acosh @28 :Void;
    atanh @29 :Void;
    max @30 :Void;
    min @31 :Void;
    div @32 :Void;
    select @33 :Void;
    toFloat64 @34 :Void;
    toFloat32 @35 :Void;
    toIntS @36 :Void;
    toIntU @37 :Void;
  }
}

struct JeffFloatArrayOp {
  union {
    const32 @0 :List(Float32);
    const64 @1 :List(Float64);
    zero @2 :Void;
    getIndex @3 :Void;
    setIndex @4 :Void;
    length @5 :Void;
    create @6 :Void;
  }
}

struct JeffControlFlowOp {
  union {
    switch :group {
      branches @0 :List(JeffRegion);
      default @1 :JeffRegion;
    }
    for :group {
      body @2 :JeffRegion;
    }
    while :group {
      before @3 :JeffRegion;
      after @4 :JeffRegion;
    }
  }
}

struct JeffCallOp {
  function @0 :UInt16;
}
