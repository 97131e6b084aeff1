define i64 @main() #0 {
entry:
  call void @__rodavar__qis__mz__body(ptr null, ptr writeonly null)
  %m0 = call i1 @__rodavar__rt__read_result(ptr null)
  %one = call ptr @__rodavar__rt__result_get_one()
  %m1 = call i1 @__rodavar__rt__result_equal(ptr null, ptr %one)
  %a = and i1 %m0, %m1
  %b = xor i1 %a, true
  %s = select i1 %b, i1 %m0, i1 false
  %x = add nuw i64 3, 4
  %y = shl i64 %x, 2
  %f = sitofp i64 %y to double
  %g = fmul double %f, 0.5
  call void @__rodavar__qis__rz__body(double %g, ptr inttoptr (i64 1 to ptr))
  br i1 %s, label %then, label %done
then:
  call void @__rodavar__qis__x__body(ptr inttoptr (i64 1 to ptr))
  br label %done
done:
  call void @__rodavar__rt__result_record_output(ptr null, ptr null)
  ret i64 0
}
attributes #0 = { "entry_point" "qir_profiles"="adaptive_profile" "required_num_qubits"="2" "required_num_results"="1" }
!llvm.module.flags = !{!0, !1, !2}
!0 = !{i32 1, !"qir_major_version", i32 2}
!1 = !{i32 1, !"int_computations", !{!"i64"}}
!2 = !{i32 1, !"float_computations", !3}
!3 = !{!"double"}
