@0 = internal constant [3 x i8] c"r0\00"
@1 = internal constant [3 x i8] c"r1\00"
@2 = internal constant [3 x i8] c"r2\00"

define i64 @Adaptive() #0 {
entry:
  call void @__quantum__rt__initialize(ptr null)
  tail call void @__quantum__qis__h__body(ptr null)
  tail call void @__quantum__qis__mresetz__body(ptr null, ptr writeonly null)
  %0 = tail call i1 @__quantum__rt__read_result(ptr readonly null)
  br i1 %0, label %flip, label %measure
flip:
  tail call void @__quantum__qis__x__body(ptr inttoptr (i64 1 to ptr))
  br label %measure
measure:
  tail call void @__quantum__qis__mz__body(ptr inttoptr (i64 1 to ptr), ptr writeonly inttoptr (i64 1 to ptr))
  br i1 %0, label %last, label %again
again:
  tail call void @__quantum__qis__x__body(ptr null)
  br label %last
last:
  tail call void @__quantum__qis__mz__body(ptr null, ptr writeonly inttoptr (i64 2 to ptr))
  call void @__quantum__rt__array_record_output(i64 3, ptr null)
  call void @__quantum__rt__result_record_output(ptr null, ptr @0)
  call void @__quantum__rt__result_record_output(ptr inttoptr (i64 1 to ptr), ptr @1)
  call void @__quantum__rt__result_record_output(ptr inttoptr (i64 2 to ptr), ptr @2)
  ret i64 0
}

declare void @__quantum__rt__initialize(ptr)
declare void @__quantum__qis__h__body(ptr)
declare void @__quantum__qis__x__body(ptr)
declare void @__quantum__qis__mresetz__body(ptr, ptr writeonly) #1
declare void @__quantum__qis__mz__body(ptr, ptr writeonly) #1
declare i1 @__quantum__rt__read_result(ptr readonly)
declare void @__quantum__rt__array_record_output(i64, ptr)
declare void @__quantum__rt__result_record_output(ptr, ptr)

attributes #0 = { "entry_point" "qir_profiles"="adaptive_profile" "output_labeling_schema"="schema_id" "required_num_qubits"="2" "required_num_results"="3" }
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
