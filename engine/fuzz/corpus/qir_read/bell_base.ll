; QIR 2.0 written by vop-quantum: the same bytes on every platform.
source_filename = "vop_rodavar"

%Qubit = type opaque
%Result = type opaque

@0 = internal constant [2 x i8] c"c\00"
@1 = internal constant [3 x i8] c"c0\00"
@2 = internal constant [3 x i8] c"c1\00"

define i64 @main() #0 {
entry:
  call void @__rodavar__rt__initialize(ptr null)
  br label %body
body:
  call void @__rodavar__qis__h__body(ptr null)
  call void @__rodavar__qis__cx__body(ptr null, ptr inttoptr (i64 1 to ptr))
  br label %measurements
measurements:
  call void @__rodavar__qis__mz__body(ptr null, ptr writeonly null)
  call void @__rodavar__qis__mz__body(ptr inttoptr (i64 1 to ptr), ptr writeonly inttoptr (i64 1 to ptr))
  br label %output
output:
  call void @__rodavar__rt__array_record_output(i64 2, ptr @0)
  call void @__rodavar__rt__result_record_output(ptr null, ptr @1)
  call void @__rodavar__rt__result_record_output(ptr inttoptr (i64 1 to ptr), ptr @2)
  ret i64 0
}

declare void @__rodavar__rt__initialize(ptr)
declare void @__rodavar__qis__h__body(ptr)
declare void @__rodavar__qis__cx__body(ptr, ptr)
declare void @__rodavar__qis__mz__body(ptr, ptr writeonly) #1
declare void @__rodavar__rt__array_record_output(i64, ptr)
declare void @__rodavar__rt__result_record_output(ptr, ptr)

attributes #0 = { "entry_point" "output_labeling_schema"="vop_rodavar" "qir_profiles"="base_profile" "required_num_qubits"="2" "required_num_results"="2" }
attributes #1 = { "irreversible" }

!llvm.module.flags = !{!0, !1, !2, !3}

!0 = !{i32 1, !"qir_major_version", i32 2}
!1 = !{i32 7, !"qir_minor_version", i32 0}
!2 = !{i32 1, !"dynamic_qubit_management", i1 false}
!3 = !{i32 1, !"dynamic_result_management", i1 false}
