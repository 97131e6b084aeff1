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
  br label %s0
s0:
  call void @__rodavar__qis__h__body(ptr null)
  call void @__rodavar__qis__mz__body(ptr null, ptr writeonly null)
  %r0 = call i1 @__rodavar__rt__read_result(ptr readonly null)
  br i1 %r0, label %s3, label %s4
s3:
  call void @__rodavar__qis__x__body(ptr inttoptr (i64 1 to ptr))
  br label %s4
s4:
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
declare void @__rodavar__qis__mz__body(ptr, ptr writeonly) #1
declare i1 @__rodavar__rt__read_result(ptr readonly)
declare void @__rodavar__qis__x__body(ptr)
declare void @__rodavar__rt__array_record_output(i64, ptr)
declare void @__rodavar__rt__result_record_output(ptr, ptr)

attributes #0 = { "entry_point" "output_labeling_schema"="vop_rodavar" "qir_profiles"="adaptive_profile" "required_num_qubits"="2" "required_num_results"="2" }
attributes #1 = { "irreversible" }

!llvm.module.flags = !{!0, !1, !2, !3, !4, !5, !6, !7}

!0 = !{i32 1, !"qir_major_version", i32 2}
!1 = !{i32 7, !"qir_minor_version", i32 0}
!2 = !{i32 1, !"dynamic_qubit_management", i1 false}
!3 = !{i32 1, !"dynamic_result_management", i1 false}
!4 = !{i32 1, !"ir_functions", i1 false}
!5 = !{i32 1, !"backwards_branching", i2 0}
!6 = !{i32 1, !"multiple_target_branching", i1 false}
!7 = !{i32 1, !"multiple_return_points", i1 false}
